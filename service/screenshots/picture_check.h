// The checks every picture sent to an account passes, from the desktop or from a phone: PNG,
// JPEG or WebP only, recognised by its bytes (the named type must agree, so that a picture shown
// as "data:{type};base64,…" is never something else), at most 5 MiB once decoded, and a header
// that decodes with sizes inside the pixel limits. Only the header is read; the bytes are kept
// as sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lx::screenshots {

inline constexpr std::size_t kLargestPictureBytes = 5'242'880;
inline constexpr unsigned kLargestPictureSide = 12'000;
inline constexpr std::size_t kLargestPicturePixels = 40'000'000;

struct CheckedPicture {
  std::string mimeType;  // "image/png", "image/jpeg", "image/webp"
  std::string bytes;
  std::string data;    // the bytes as standard base64 with padding
  std::string sha256;  // lower-case hex of the bytes
  unsigned width = 0;
  unsigned height = 0;
};

// `data`: base64 without a "data:" prefix; `mimeType` as the sender names it. Throws ApiError
// 400 with a Chinese message for anything the checks refuse.
CheckedPicture checkPicture(std::string_view data, std::string_view mimeType);

}  // namespace lx::screenshots
