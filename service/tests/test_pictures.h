// Small pictures made in memory for the tests that send pictures: PNG with a chosen (or falsely
// declared) size, gray JPEG, and WebP headers of each kind.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace lx::testing {

inline std::string bigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

inline std::string littleEndian(std::uint32_t value, int bytes = 4) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i));
  return text;
}

inline std::string pngChunk(const std::string& type, const std::string& data) {
  const std::string typed = type + data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size());
  return bigEndian(static_cast<std::uint32_t>(data.size())) + typed +
         bigEndian(static_cast<std::uint32_t>(crc));
}

// An RGB PNG whose left half is red and right half blue; `declaredWidth` may claim more.
inline std::string stripedPng(unsigned width, unsigned height, unsigned declaredWidth = 0) {
  using namespace std::string_literals;
  std::string raw;
  for (unsigned y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    for (unsigned x = 0; x < width; ++x) raw += x < width / 2 ? "\xff\x00\x00"s : "\x00\x00\xff"s;
  }
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  packed.resize(size);
  const std::string header = bigEndian(declaredWidth ? declaredWidth : width) + bigEndian(height) +
                             std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", packed) +
         pngChunk("IEND", "");
}

inline std::string grayJpeg(unsigned width, unsigned height) {
  jpeg_compress_struct encoder{};
  jpeg_error_mgr errors{};
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;  // NOLINT(google-runtime-int)
  jpeg_mem_dest(&encoder, &buffer, &size);
  encoder.image_width = width;
  encoder.image_height = height;
  encoder.input_components = 1;
  encoder.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&encoder);
  jpeg_start_compress(&encoder, TRUE);
  std::vector<unsigned char> row(width, 0x80);
  while (encoder.next_scanline < height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&encoder, &line, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);  // NOLINT(cppcoreguidelines-no-malloc)
  return bytes;
}

// A WebP file of one chunk (`kind` "VP8 ", "VP8L" or "VP8X") declaring `width` × `height`,
// padded with bytes a header reader never looks at.
inline std::string webpHeader(const std::string& kind, unsigned width, unsigned height) {
  std::string chunk;
  if (kind == "VP8 ") {
    chunk = std::string("\x10\x02\x00\x9d\x01\x2a", 6) + littleEndian(width, 2) +
            littleEndian(height, 2);
  } else if (kind == "VP8L") {
    chunk = "\x2f" + littleEndian((width - 1) | ((height - 1) << 14));
  } else {
    chunk = std::string(4, '\0') + littleEndian(width - 1, 3) + littleEndian(height - 1, 3);
  }
  chunk.resize(32, '\0');
  const std::string body =
      "WEBP" + kind + littleEndian(static_cast<std::uint32_t>(chunk.size())) + chunk;
  return "RIFF" + littleEndian(static_cast<std::uint32_t>(body.size())) + body;
}

}  // namespace lx::testing
