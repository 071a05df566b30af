// The libpng and libjpeg plumbing that every picture reader of the service shares: pictures are
// read from memory, and an error jumps back to the reader (setjmp) instead of printing or ending
// the process.
#pragma once

// libjpeg's header needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <string_view>

namespace lx::pictures {

// ---- PNG ----

// The bytes libpng reads, and how far it got: give png_set_read_fn a pointer to it with
// pngRead. Keep it behind a pointer taken before setjmp, so it is intact after a jump.
struct PngInput {
  std::string_view bytes;
  std::size_t offset = 0;
};

[[noreturn]] void pngFailed(png_structp png, png_const_charp message);
void pngWarned(png_structp png, png_const_charp message);
void pngRead(png_structp png, png_bytep out, png_size_t length);

// Frees a read struct and its info, whichever of them was made.
struct PngReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngReadGuard() = default;
  PngReadGuard(const PngReadGuard&) = delete;
  PngReadGuard& operator=(const PngReadGuard&) = delete;
  ~PngReadGuard() { png_destroy_read_struct(&png, &info, nullptr); }
};

// ---- JPEG ----

// The error manager of a coder and where its errors jump back to.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jpegFailed(j_common_ptr info);
// Errors jump to failure.jump; warnings and messages are dropped.
void setJpegFailureHandlers(JpegFailure& failure);

}  // namespace lx::pictures
