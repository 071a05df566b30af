/*
 * Supplies the callbacks through which libpng and libjpeg read and report errors. Fatal errors
 * leave by longjmp, so a reader must have called setjmp before any library call that can fail.
 */
#include "common/picture_codecs.h"

#include <cstring>

namespace lx::pictures {

void pngFailed(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void pngWarned(png_structp /*png*/, png_const_charp /*message*/) {}

void pngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  // The offset never passes the size, so the subtraction cannot wrap; png_error does not return.
  if (length > input->bytes.size() - input->offset) png_error(png, "truncated");
  std::memcpy(out, input->bytes.data() + input->offset, length);
  input->offset += length;
}

void jpegFailed(j_common_ptr info) {
  // The cast holds because manager is the first member of JpegFailure.
  std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

namespace {

void jpegMessage(j_common_ptr /*info*/, int /*level*/) {}
void jpegOutput(j_common_ptr /*info*/) {}

}  // namespace

void setJpegFailureHandlers(JpegFailure& failure) {
  jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpegFailed;
  failure.manager.emit_message = jpegMessage;
  failure.manager.output_message = jpegOutput;
}

}  // namespace lx::pictures
