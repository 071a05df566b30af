/*
 * Encodes a text as a QR code and draws every dark module as a unit square in one SVG path over a
 * white background, then packs the SVG into a base64 data address.
 */
#include "common/qr_picture.h"

#include <qrencode.h>

#include <memory>

#include "common/base64url.h"

namespace lx {

std::string qrDataUrl(std::string_view text) {
  // The encoder takes a zero-terminated string, which a string_view does not promise.
  const std::string input(text);
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(input.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code) return {};
  constexpr int kQuiet = 4;
  const int width = code->width;
  // A code 21 modules wide gives a side of 29.
  const int side = width + 2 * kQuiet;
  const auto sideText = std::to_string(side);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
  svg.append(sideText).append(" ").append(sideText);
  svg.append(
      "\" shape-rendering=\"crispEdges\"><rect width=\"100%\" height=\"100%\" "
      "fill=\"#fff\"/><path fill=\"#000\" d=\"");
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width; ++x) {
      // The lowest bit of each module is set for a dark one.
      if ((code->data[y * width + x] & 1U) == 0) continue;
      // The module at 0, 0 is drawn as "M4 4h1v1h-1z".
      svg.append("M").append(std::to_string(x + kQuiet)).append(" ");
      svg.append(std::to_string(y + kQuiet)).append("h1v1h-1z");
    }
  }
  svg += "\"/></svg>";
  return "data:image/svg+xml;base64," + base64Encode(svg);
}

}  // namespace lx
