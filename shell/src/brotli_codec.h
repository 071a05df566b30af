#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace lx {

struct BrotliError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Compresses with the strongest setting; used at build time, so speed does not matter.
std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> input);

// Decompresses a stream whose decoded size is known in advance (the resource map stores it).
// Throws BrotliError when the stream is corrupt or does not decode to exactly that size.
std::vector<std::uint8_t> brotli_decompress(std::span<const std::uint8_t> compressed,
                                            std::size_t decoded_size);

}  // namespace lx
