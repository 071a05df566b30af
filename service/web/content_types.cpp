/*
 * Maps a file's extension to its Content-Type through a fixed table, and tells from such a type
 * whether compression pays. The returned views point at string literals, so they stay valid for
 * the whole run.
 */
#include "web/content_types.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace lx::web {

namespace {

// Keys are lower case and include the dot, as `contentTypeFor` looks them up. Keep the count equal
// to the rows: a spare slot would hold an empty key, which matches files without an extension and
// gives them an empty type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".map", "application/json; charset=utf-8"},
    {".webmanifest", "application/manifest+json; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".xml", "application/xml; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".wasm", "application/wasm"},
    {".pdf", "application/pdf"},
}};

}  // namespace

std::string_view contentTypeFor(const std::filesystem::path& file) {
  // Just the last extension counts: "app.min.JS" is looked up as ".js".
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [known, type] : kTypes) {
    if (known == extension) return type;
  }
  return "application/octet-stream";
}

bool isCompressible(std::string_view contentType) {
  // Prefixes are compared because these types carry a charset suffix; the SVG type has none.
  return contentType.starts_with("text/") || contentType.starts_with("application/json") ||
         contentType.starts_with("application/manifest+json") ||
         contentType.starts_with("application/xml") || contentType == "image/svg+xml";
}

}  // namespace lx::web
