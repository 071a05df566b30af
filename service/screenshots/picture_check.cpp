/*
 * Turns a base64 text and a claimed type into a CheckedPicture, or throws a validation error.
 * checkPicture runs the cheap tests first: the named type, the text length, the decoded length,
 * then the signature bytes. The signature picks one of three size readers, through libpng, through
 * libjpeg or by hand for WebP, and each gives no value when the header cannot be read. The sizes
 * are then held against the limits, and the result is filled from the decoded bytes.
 */
#include "screenshots/picture_check.h"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "common/base64url.h"
#include "common/digest.h"
#include "common/picture_codecs.h"
#include "http/api_error.h"

namespace lx::screenshots {

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kJpegSignature("\xFF\xD8\xFF", 3);

struct Size {
  unsigned width = 0;
  unsigned height = 0;
};

http::ApiError unreadable() { return http::ApiError::validation("图片无法读取，请重新选择图片"); }

// Builds a number from count bytes, lowest byte first: 0x80 0x07 gives 0x80 + 0x07 * 256 = 1920.
// The caller makes sure that at + count lies inside bytes and that count is at most 4.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  }
  return value;
}

std::string_view sniffedType(std::string_view bytes) {
  if (bytes.starts_with(kPngSignature)) return "image/png";
  if (bytes.starts_with(kJpegSignature)) return "image/jpeg";
  if (bytes.size() >= 16 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  return {};
}

// ---- PNG: the IHDR chunk through libpng (which checks its CRC and values) -------------------

std::optional<Size> pngSize(std::string_view bytes) {
  pictures::PngReadGuard guard;
  guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pictures::pngFailed,
                                     pictures::pngWarned);
  if (guard.png == nullptr) throw std::bad_alloc();
  guard.info = png_create_info_struct(guard.png);
  if (guard.info == nullptr) throw std::bad_alloc();
  // Made before setjmp, like the guard: the pointer does not change afterwards, so it still holds
  // its value and is freed when libpng jumps back.
  const auto input = std::make_unique<pictures::PngInput>();
  input->bytes = bytes;
  if (setjmp(png_jmpbuf(guard.png))) return std::nullopt;
  png_set_read_fn(guard.png, input.get(), pictures::pngRead);
  png_set_chunk_malloc_max(guard.png, std::size_t{4} * 1024 * 1024);
  png_read_info(guard.png, guard.info);
  return Size{png_get_image_width(guard.png, guard.info),
              png_get_image_height(guard.png, guard.info)};
}

// ---- JPEG: the frame header through libjpeg -------------------------------------------------

struct JpegReadState {
  jpeg_decompress_struct decoder{};
  pictures::JpegFailure failure{};
  // Set once the decoder exists, so that a failure inside jpeg_create_decompress does not lead to
  // destroying it. The state lives on the heap, so the flag keeps its value across the jump.
  bool created = false;
  ~JpegReadState() {
    if (created) jpeg_destroy_decompress(&decoder);
  }
};

std::optional<Size> jpegSize(std::string_view bytes) {
  const auto state = std::make_unique<JpegReadState>();
  pictures::setJpegFailureHandlers(state->failure);
  // The error manager has to be in place before jpeg_create_decompress, which can already fail
  // through it.
  state->decoder.err = &state->failure.manager;
  if (setjmp(state->failure.jump)) return std::nullopt;
  jpeg_create_decompress(&state->decoder);
  state->created = true;
  state->decoder.mem->max_memory_to_use = 16L * 1024 * 1024;
  jpeg_mem_src(&state->decoder, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));  // NOLINT(google-runtime-int)
  if (jpeg_read_header(&state->decoder, TRUE) != JPEG_HEADER_OK) return std::nullopt;
  return Size{state->decoder.image_width, state->decoder.image_height};
}

// ---- WebP: the sizes in the first chunk's header, read by hand ------------------------------
// "RIFF" <size> "WEBP", then a "VP8 " (lossy: a key frame's start code and 14-bit sizes),
// "VP8L" (lossless: a signature byte and 14-bit sizes less one) or "VP8X" (extended: 24-bit
// canvas sizes less one) chunk.

std::optional<Size> webpSize(std::string_view bytes) {
  // The highest byte read below is at index 29, so this one test covers the three chunk kinds.
  if (bytes.size() < 30) return std::nullopt;
  // The RIFF size leaves out the first 8 bytes. A file cut short fails here, while extra bytes at
  // the end pass.
  if (std::size_t{littleEndian(bytes, 4, 4)} + 8 > bytes.size()) return std::nullopt;
  const auto chunk = bytes.substr(12, 4);
  const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  if (chunk == "VP8 ") {
    if (byteAt(23) != 0x9D || byteAt(24) != 0x01 || byteAt(25) != 0x2A) return std::nullopt;
    return Size{littleEndian(bytes, 26, 2) & 0x3FFFU, littleEndian(bytes, 28, 2) & 0x3FFFU};
  }
  if (chunk == "VP8L") {
    if (byteAt(20) != 0x2F) return std::nullopt;
    // Width less one sits in bits 0 to 13 and height less one in bits 14 to 27: 800 x 600 is
    // stored as 799 + 599 * 16384 = 9814815.
    const std::uint32_t bits = littleEndian(bytes, 21, 4);
    return Size{(bits & 0x3FFFU) + 1, ((bits >> 14) & 0x3FFFU) + 1};
  }
  if (chunk == "VP8X") {
    return Size{littleEndian(bytes, 24, 3) + 1, littleEndian(bytes, 27, 3) + 1};
  }
  return std::nullopt;
}

}  // namespace

CheckedPicture checkPicture(std::string_view data, std::string_view mimeType) {
  if (mimeType != "image/png" && mimeType != "image/jpeg" && mimeType != "image/webp") {
    throw http::ApiError::validation("只支持 PNG、JPEG 或 WebP 图片");
  }
  const auto tooLarge = [] {
    return http::ApiError::validation("图片不能超过 5 MiB，请裁剪或压缩后再上传");
  };
  // Base64 takes 4 characters for every 3 bytes: a longer text is too large without decoding.
  if (data.size() > (kLargestPictureBytes + 2) / 3 * 4) throw tooLarge();
  auto bytes = base64Decode(data);
  if (!bytes || bytes->empty()) throw unreadable();
  // Still needed after the length test: that bound is 1747627 * 4 = 6990508 characters, which can
  // hold 5242881 bytes, one over the limit.
  if (bytes->size() > kLargestPictureBytes) throw tooLarge();
  const auto type = sniffedType(*bytes);
  if (type.empty()) throw http::ApiError::validation("只支持 PNG、JPEG 或 WebP 图片");
  if (type != mimeType) throw http::ApiError::validation("图片内容与所选类型不符");
  std::optional<Size> size;
  if (type == "image/png") {
    size = pngSize(*bytes);
  } else if (type == "image/jpeg") {
    size = jpegSize(*bytes);
  } else {
    size = webpSize(*bytes);
  }
  if (!size || size->width == 0 || size->height == 0) throw unreadable();
  // Both limits count: 12000 x 3333 = 39996000 pixels passes, while 12000 x 3334 = 40008000 is
  // refused although each side is allowed.
  if (size->width > kLargestPictureSide || size->height > kLargestPictureSide ||
      std::size_t{size->width} * size->height > kLargestPicturePixels) {
    throw http::ApiError::validation("图片尺寸过大：每边不超过 12000 像素，总像素不超过 4000 万");
  }
  CheckedPicture picture;
  picture.mimeType = std::string(type);
  picture.data = base64Encode(*bytes);
  picture.sha256 = sha256Hex(*bytes);
  picture.width = size->width;
  picture.height = size->height;
  picture.bytes = std::move(*bytes);
  return picture;
}

}  // namespace lx::screenshots
