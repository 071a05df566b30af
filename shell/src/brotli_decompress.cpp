#include <brotli/decode.h>

#include "brotli_codec.h"

namespace lx {

std::vector<std::uint8_t> brotli_decompress(std::span<const std::uint8_t> compressed,
                                            std::size_t decoded_size) {
  // One spare byte lets us notice a stream that decodes to more than it should.
  std::vector<std::uint8_t> out(decoded_size + 1);
  std::size_t out_size = out.size();
  const auto result =
      BrotliDecoderDecompress(compressed.size(), compressed.data(), &out_size, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != decoded_size) {
    throw BrotliError("corrupt embedded resource");
  }
  out.resize(out_size);
  return out;
}

}  // namespace lx
