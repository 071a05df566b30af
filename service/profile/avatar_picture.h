// Pictures that users upload as their avatar. Only PNG and JPEG are taken, recognised by their
// first bytes (never by the type the sender names alone), at most 2 MiB and 6000 pixels a side.
// The picture is decoded (libpng, libjpeg-turbo), cut to its centred square, scaled down to at
// most 256 pixels a side and encoded again in its own type, so what is stored and shown is
// always a picture the service wrote itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lx::profile {

inline constexpr std::size_t kLargestAvatarBytes = std::size_t{2} * 1024 * 1024;
inline constexpr unsigned kLargestAvatarSide = 6000;
inline constexpr unsigned kAvatarSide = 256;
inline constexpr const char* kAvatarPictureMessage = "请选择2MiB以内的PNG或JPEG图片";

enum class PictureType { Png, Jpeg };

struct Picture {
  PictureType type = PictureType::Png;
  unsigned width = 0;
  unsigned height = 0;
  std::string bytes;
};

std::string_view mimeType(PictureType type);  // "image/png", "image/jpeg"

// The picture of a `data:image/png;base64,…` or `data:image/jpeg;base64,…` text, as sent.
// Throws ApiError 400 for anything else, for a declared type that its bytes contradict, and for
// a picture over the size limits.
Picture readPictureDataUrl(std::string_view dataUrl);

// The centred square of the picture, at most kAvatarSide pixels a side, in the picture's type.
// Throws ApiError 400 when the picture cannot be decoded.
Picture squareAvatar(const Picture& picture);

// A data URL of the picture.
std::string pictureDataUrl(const Picture& picture);

}  // namespace lx::profile
