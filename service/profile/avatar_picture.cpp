/*
 * Turns an uploaded picture, given as a data URL, into a small square avatar of the same format.
 * readPictureDataUrl checks the prefix, size and signature and yields the raw bytes. squareAvatar
 * then decodes them with libpng or libjpeg, feeds the rows from top to bottom to SquareSampler,
 * which crops and averages them, and encodes the result anew. Both libraries report errors by
 * jumping back to a setjmp point, so state that changes during a decode is kept on the heap, and
 * guards with destructors release the library structures. pictureDataUrl turns a picture back into
 * text.
 */
#include "profile/avatar_picture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/base64url.h"
#include "common/picture_codecs.h"
#include "http/api_error.h"

namespace lx::profile {

namespace {

// Signatures are compared with the decoded bytes, the prefixes below with the text. Both have to
// name the same format.
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kJpegSignature("\xFF\xD8\xFF", 3);
// Matched exactly, so a data URL with other capitals or an extra parameter before `;base64` is
// refused.
constexpr std::string_view kPngPrefix = "data:image/png;base64,";
constexpr std::string_view kJpegPrefix = "data:image/jpeg;base64,";
// An interlaced PNG is decoded whole before it is scaled, so it is held to a smaller size.
constexpr std::size_t kLargestInterlacedPixels = std::size_t{2048} * 2048;
// Memory libjpeg may take for one picture (progressive pictures keep every coefficient).
constexpr long kJpegMemory = 96L * 1024 * 1024;
// A progressive JPEG with more scans than any encoder writes is refused rather than decoded.
constexpr int kMostJpegScans = 100;
constexpr int kJpegQuality = 90;

// Returned and not thrown, so that each use reads as a `throw` and the compiler sees that control
// ends there.
http::ApiError refused() { return http::ApiError::validation(kAvatarPictureMessage); }

http::ApiError tooLarge() {
  return http::ApiError::validation("图片尺寸不能超过" + std::to_string(kLargestAvatarSide) + "×" +
                                    std::to_string(kLargestAvatarSide) + "像素");
}

// Averages the pixels of the centred square into at most kAvatarSide × kAvatarSide pixels,
// fed one source row at a time so that no more than a row of the source is held.
class SquareSampler {
 public:
  // The initialisers build on each other in declaration order. A 600×400 picture gives a side of
  // 400, with left_ at 100 and top_ at 0. A picture smaller than kAvatarSide keeps its size,
  // because out_ is the lesser of the two.
  SquareSampler(unsigned width, unsigned height, unsigned channels)
      : channels_(channels),
        side_(std::min(width, height)),
        left_((width - side_) / 2),
        top_((height - side_) / 2),
        out_(std::min(side_, kAvatarSide)),
        column_(side_),
        columnCount_(out_, 0),
        sums_(std::size_t{out_} * channels_, 0) {
    if (side_ == 0) throw refused();
    for (unsigned x = 0; x < side_; ++x) {
      // Spreads the source columns evenly: with side_ 5 and out_ 2 they map to 0, 0, 0, 1, 1, so
      // the counts are 3 and 2. As out_ never exceeds side_, each output column gets at least one
      // source column, and flush cannot divide by zero. The 64-bit product avoids overflow.
      column_[x] = static_cast<unsigned>(std::uint64_t{x} * out_ / side_);
      ++columnCount_[column_[x]];
    }
    pixels_.reserve(std::size_t{out_} * out_ * channels_);
  }

  unsigned side() const { return out_; }

  // Rows must arrive in ascending order, since moving on to another output row closes the previous
  // one for good. Rows outside the square are skipped.
  void addRow(unsigned y, const unsigned char* row) {
    if (y < top_ || y >= top_ + side_) return;
    const auto target = static_cast<unsigned>(std::uint64_t{y - top_} * out_ / side_);
    if (target != row_) flush();
    row_ = target;
    const unsigned char* pixel = row + std::size_t{left_} * channels_;
    for (unsigned x = 0; x < side_; ++x) {
      std::uint64_t* sum = &sums_[std::size_t{column_[x]} * channels_];
      for (unsigned c = 0; c < channels_; ++c) sum[c] += *pixel++;
    }
    ++rows_;
  }

  // The last output row has no successor to flush it, so that happens here. The size test refuses
  // a picture for which too few rows were fed. The pixels are moved out, so call this once.
  std::vector<unsigned char> finish() {
    flush();
    if (pixels_.size() != std::size_t{out_} * out_ * channels_) throw refused();
    return std::move(pixels_);
  }

 private:
  // Writes one output row and clears the sums for the next. With no rows summed it does nothing,
  // which covers the start and a repeated call.
  void flush() {
    if (rows_ == 0) return;
    for (unsigned x = 0; x < out_; ++x) {
      const std::uint64_t count = std::uint64_t{columnCount_[x]} * rows_;
      for (unsigned c = 0; c < channels_; ++c) {
        std::uint64_t& sum = sums_[std::size_t{x} * channels_ + c];
        // Adding half the count rounds to the nearest value: a sum of 11 over 4 pixels gives 13 /
        // 4 = 3, where plain division would give 2.
        pixels_.push_back(static_cast<unsigned char>((sum + count / 2) / count));
        sum = 0;
      }
    }
    rows_ = 0;
  }

  // Keep this order: the constructor computes each of these from the ones before it.
  unsigned channels_;
  unsigned side_;
  unsigned left_;
  unsigned top_;
  unsigned out_;
  std::vector<unsigned> column_;  // output column of each source column of the square
  std::vector<unsigned> columnCount_;
  std::vector<std::uint64_t> sums_;
  unsigned row_ = 0;
  unsigned rows_ = 0;  // source rows summed into row_
  std::vector<unsigned char> pixels_;
};

// ---- PNG ------------------------------------------------------------------------------------

// Everything a decode changes lives behind a pointer taken before setjmp, so that it is intact
// when libpng jumps back on an error.
struct PngReadState {
  pictures::PngInput input;
  std::optional<SquareSampler> sampler;
  // Holds one row for an ordinary picture and the whole picture for an interlaced one, where
  // `rows` points into it.
  std::vector<unsigned char> pixels;
  std::vector<png_bytep> rows;
};

// Frees the libpng structures on every way out, including the exception thrown after libpng has
// jumped back.
struct PngWriteGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriteGuard() { png_destroy_write_struct(&png, &info); }
};

// The io pointer is the string that encodePng passed to png_set_write_fn.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}
// Does nothing because the string needs no flushing, but it has to be supplied: libpng's default
// would treat the io pointer as a C file.
void pngFlush(png_structp /*png*/) {}

std::string encodePng(const std::vector<unsigned char>& pixels, unsigned side) {
  PngWriteGuard guard;
  guard.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pictures::pngFailed,
                                      pictures::pngWarned);
  if (guard.png == nullptr) throw std::bad_alloc();
  guard.info = png_create_info_struct(guard.png);
  if (guard.info == nullptr) throw std::bad_alloc();
  const auto out = std::make_unique<std::string>();
  // Returns zero when first reached; a libpng error during encoding comes back here with another
  // value. `out` was created before this point and is not reassigned, so it is still valid then.
  if (setjmp(png_jmpbuf(guard.png))) throw std::runtime_error("PNG encoding failed");
  png_set_write_fn(guard.png, out.get(), pngWrite, pngFlush);
  png_set_IHDR(guard.png, guard.info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(guard.png, guard.info);
  for (unsigned y = 0; y < side; ++y) {
    // Rows lie one after another at 4 bytes a pixel, so `pixels` must hold side × side × 4 bytes.
    png_write_row(guard.png, pixels.data() + std::size_t{y} * side * 4);
  }
  png_write_end(guard.png, nullptr);
  return std::move(*out);
}

Picture squarePng(const Picture& picture) {
  pictures::PngReadGuard guard;
  guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pictures::pngFailed,
                                     pictures::pngWarned);
  if (guard.png == nullptr) throw std::bad_alloc();
  guard.info = png_create_info_struct(guard.png);
  if (guard.info == nullptr) throw std::bad_alloc();
  const auto state = std::make_unique<PngReadState>();
  state->input.bytes = picture.bytes;
  // From here on a libpng error is answered as a refused picture. Exceptions thrown directly below
  // unwind normally, and the guard cleans up in both cases.
  if (setjmp(png_jmpbuf(guard.png))) throw refused();

  png_structp png = guard.png;
  png_infop info = guard.info;
  png_set_read_fn(png, &state->input, pictures::pngRead);
  // Bounds the memory that a single chunk may make libpng allocate, at 4 MiB.
  png_set_chunk_malloc_max(png, std::size_t{4} * 1024 * 1024);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // The header alone is enough for this check, so an oversized picture is refused before memory
  // for its pixels is taken.
  if (width > kLargestAvatarSide || height > kLargestAvatarSide) throw tooLarge();
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  // Widened before multiplying, so the product cannot wrap at 32 bits. At 4 bytes a pixel the
  // limit means at most 16 MiB for the whole picture.
  if (interlaced && std::size_t{width} * height > kLargestInterlacedPixels) {
    throw http::ApiError::validation("隔行扫描的PNG图片不能超过2048×2048像素");
  }
  // Every kind of PNG becomes 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Adds an opaque alpha byte to pictures without alpha; one that the file has, or that came from
  // expanded transparency, stays.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Has to follow the transformations above, because the row size asked for next reflects them
  // only after this call.
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  // Confirms that the transformations gave 4 bytes a pixel, 400 for a width of 100. The sampler
  // reads that many from each row and would otherwise run past the buffer.
  if (rowBytes != std::size_t{width} * 4) throw refused();

  state->sampler.emplace(width, height, 4);
  if (interlaced) {
    state->pixels.resize(rowBytes * height);
    state->rows.resize(height);
    // The pointers stay valid because `pixels` already has its full size and is not resized again.
    for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = &state->pixels[y * rowBytes];
    // Interlaced rows are complete only after the last pass, so the sampler is fed once the whole
    // picture has been read.
    png_read_image(png, state->rows.data());
    for (png_uint_32 y = 0; y < height; ++y) state->sampler->addRow(y, state->rows[y]);
  } else {
    state->pixels.resize(rowBytes);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, state->pixels.data(), nullptr);
      state->sampler->addRow(y, state->pixels.data());
    }
  }
  Picture square;
  square.type = PictureType::Png;
  square.width = square.height = state->sampler->side();
  square.bytes = encodePng(state->sampler->finish(), square.width);
  return square;
}

// ---- JPEG -----------------------------------------------------------------------------------

void jpegProgress(j_common_ptr info) {
  // The same callback type serves encoders and decoders; input_scan_number exists only in a
  // decoder, so the cast must wait for this test.
  if (info->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostJpegScans) {
    pictures::jpegFailed(info);
  }
}

struct JpegReadState {
  jpeg_decompress_struct decoder{};
  pictures::JpegFailure failure{};
  jpeg_progress_mgr progress{};
  // Set once libjpeg has created the decoder, so the destructor does not destroy a structure that
  // was never set up.
  bool created = false;
  std::optional<SquareSampler> sampler;
  std::vector<unsigned char> row;
  ~JpegReadState() {
    if (created) jpeg_destroy_decompress(&decoder);
  }
};

struct JpegWriteState {
  jpeg_compress_struct encoder{};
  pictures::JpegFailure failure{};
  bool created = false;
  // jpeg_mem_dest makes libjpeg allocate this, and destroying the encoder does not release it,
  // hence the separate free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;  // NOLINT(google-runtime-int): libjpeg's type
  ~JpegWriteState() {
    if (created) jpeg_destroy_compress(&encoder);
    std::free(buffer);  // NOLINT(cppcoreguidelines-no-malloc): allocated by libjpeg
  }
};

std::string encodeJpeg(const std::vector<unsigned char>& pixels, unsigned side) {
  const auto state = std::make_unique<JpegWriteState>();
  jpeg_compress_struct& encoder = state->encoder;
  pictures::setJpegFailureHandlers(state->failure);
  // The error handlers must be in place before jpeg_create_compress, which can itself fail and
  // report through them.
  encoder.err = &state->failure.manager;
  if (setjmp(state->failure.jump)) throw std::runtime_error("JPEG encoding failed");
  jpeg_create_compress(&encoder);
  state->created = true;
  jpeg_mem_dest(&encoder, &state->buffer, &state->size);
  encoder.image_width = side;
  encoder.image_height = side;
  encoder.input_components = 3;
  encoder.in_color_space = JCS_RGB;
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, kJpegQuality, TRUE);
  jpeg_start_compress(&encoder, TRUE);
  // libjpeg advances next_scanline with each row written, which is what ends the loop.
  while (encoder.next_scanline < encoder.image_height) {
    // libjpeg takes rows as non-const pointers but only reads them.
    auto* row = const_cast<unsigned char*>(pixels.data() +  // NOLINT
                                           std::size_t{encoder.next_scanline} * side * 3);
    jpeg_write_scanlines(&encoder, &row, 1);
  }
  // The buffer and its size are final only after this call. The string returned below copies the
  // bytes before `state` frees them.
  jpeg_finish_compress(&encoder);
  return {reinterpret_cast<const char*>(state->buffer), state->size};
}

Picture squareJpeg(const Picture& picture) {
  const auto state = std::make_unique<JpegReadState>();
  jpeg_decompress_struct& decoder = state->decoder;
  pictures::setJpegFailureHandlers(state->failure);
  decoder.err = &state->failure.manager;
  if (setjmp(state->failure.jump)) throw refused();
  jpeg_create_decompress(&decoder);
  state->created = true;
  // The memory manager exists only once the decoder has been created, so the limit cannot be set
  // earlier.
  decoder.mem->max_memory_to_use = kJpegMemory;
  state->progress.progress_monitor = jpegProgress;
  decoder.progress = &state->progress;
  jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(picture.bytes.data()),
               static_cast<unsigned long>(picture.bytes.size()));  // NOLINT(google-runtime-int)
  jpeg_read_header(&decoder, TRUE);
  if (decoder.image_width > kLargestAvatarSide || decoder.image_height > kLargestAvatarSide) {
    throw tooLarge();
  }
  // Must come after the header is read, because reading it sets the default output colours. A
  // colour space that libjpeg cannot convert to RGB ends in the refusal above.
  decoder.out_color_space = JCS_RGB;
  // Decoding at 1/2, 1/4 or 1/8 of the size is much cheaper, as long as the square stays at
  // least as large as the avatar.
  const unsigned shorter = std::min(decoder.image_width, decoder.image_height);
  // Starts at the strongest reduction and halves it until the shorter side suffices. At five times
  // kAvatarSide, 1/8 is too small and 1/4 leaves 1.25 times, so 4 is used. A picture smaller than
  // the avatar ends at 1.
  unsigned denominator = 8;
  while (denominator > 1 && shorter / denominator < kAvatarSide) denominator /= 2;
  decoder.scale_num = 1;
  decoder.scale_denom = denominator;
  jpeg_start_decompress(&decoder);
  if (decoder.output_components != 3) throw refused();
  // The output size is the one after scaling, so the sampler must not be given the size in the
  // header.
  state->sampler.emplace(decoder.output_width, decoder.output_height, 3);
  state->row.resize(std::size_t{decoder.output_width} * 3);
  while (decoder.output_scanline < decoder.output_height) {
    // Taken before the read, which advances output_scanline.
    const unsigned y = decoder.output_scanline;
    JSAMPROW row = state->row.data();
    // A read that yields no row would not advance output_scanline, and the loop would never end.
    if (jpeg_read_scanlines(&decoder, &row, 1) != 1) throw refused();
    state->sampler->addRow(y, state->row.data());
  }
  Picture square;
  square.type = PictureType::Jpeg;
  square.width = square.height = state->sampler->side();
  square.bytes = encodeJpeg(state->sampler->finish(), square.width);
  return square;
}

}  // namespace

std::string_view mimeType(PictureType type) {
  return type == PictureType::Png ? "image/png" : "image/jpeg";
}

// Fills in the type and the bytes only; the dimensions are first learned when squareAvatar decodes
// the picture.
Picture readPictureDataUrl(std::string_view dataUrl) {
  Picture picture;
  std::string_view payload;
  if (dataUrl.starts_with(kPngPrefix)) {
    picture.type = PictureType::Png;
    payload = dataUrl.substr(kPngPrefix.size());
  } else if (dataUrl.starts_with(kJpegPrefix)) {
    picture.type = PictureType::Jpeg;
    payload = dataUrl.substr(kJpegPrefix.size());
  } else {
    throw refused();
  }
  // Base64 takes 4 characters for every 3 bytes: a longer text is too large without decoding.
  if (payload.size() > (kLargestAvatarBytes + 2) / 3 * 4) throw refused();
  auto bytes = base64Decode(payload);
  // The length test above works in whole groups of 3 bytes and so lets up to 2 bytes too many
  // through: a limit of 10 would admit 16 characters, which can hold 12 bytes. The exact size is
  // therefore checked again.
  if (!bytes || bytes->empty() || bytes->size() > kLargestAvatarBytes) throw refused();
  const std::string_view signature =
      picture.type == PictureType::Png ? kPngSignature : kJpegSignature;
  // The content must agree with the declared type, since squareAvatar picks the decoder by that
  // type alone.
  if (!std::string_view(*bytes).starts_with(signature)) throw refused();
  picture.bytes = std::move(*bytes);
  return picture;
}

Picture squareAvatar(const Picture& picture) {
  return picture.type == PictureType::Png ? squarePng(picture) : squareJpeg(picture);
}

// Writes the same prefixes that readPictureDataUrl accepts, so a result can be read back as long
// as it is within the size limit.
std::string pictureDataUrl(const Picture& picture) {
  return "data:" + std::string(mimeType(picture.type)) + ";base64," + base64Encode(picture.bytes);
}

}  // namespace lx::profile
