/*
 * Compresses a whole buffer in one call, into a vector sized for the worst case and then cut to
 * the real length.
 */
#include <brotli/encode.h>

#include "brotli_codec.h"

namespace lx {

std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> input) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(input.size()));
  if (out.empty()) out.resize(input.size() + 1024);  // the bound is 0 only when it overflows
  // Goes in as the buffer's capacity and comes back as the bytes written.
  std::size_t out_size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             input.size(), input.data(), &out_size, out.data())) {
    throw BrotliError("brotli compression failed");
  }
  out.resize(out_size);
  return out;
}

}  // namespace lx
