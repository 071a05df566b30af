// The web edition: the built interface served from a directory. Every GET or HEAD outside /api/
// is answered from it, trying the path, the path + ".html", the path + "/index.html" and then
// "/index.html", so that every route of the interface loads the interface.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "http/reply.h"
#include "http/router.h"
#include "web/compression.h"

namespace lx::web {

class StaticSite {
 public:
  explicit StaticSite(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  // Whether the directory holds a built interface (its index.html).
  bool available() const;

  // The file that answers a decoded request path, by the fallback order. Nothing when the path
  // is unsafe (a ".." segment, NUL, backslash) or nothing fits. Never a file outside the root,
  // symbolic links included.
  std::optional<std::filesystem::path> resolve(std::string_view requestPath) const;

  // The answer for a request path: the file with its type and caching rules, compressed when
  // the client accepts it. Throws http::ApiError when there is nothing to serve.
  http::Reply serve(std::string_view requestPath, std::string_view acceptEncoding) const;

 private:
  std::optional<std::filesystem::path> insideRoot(const std::filesystem::path& candidate) const;
  std::filesystem::path canonicalRoot() const;

  std::filesystem::path root_;
  mutable CompressionCache compressed_;
};

// Makes the site the router's fallback for paths outside /api/.
void registerWebRoutes(http::Router& router, const StaticSite& site);

}  // namespace lx::web
