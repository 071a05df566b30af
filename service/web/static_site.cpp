/*
 * Answers request paths with files from one directory. `serve` checks that the site is there, has
 * `resolve` turn the path into a real file, and derives type and caching from that file. Large
 * files are streamed; smaller ones are read into memory and, if the client accepts it, sent as a
 * ready-made variant or through the compression cache. Every path that comes from `resolve`, and
 * every variant, has passed `insideRoot`, which follows symbolic links before comparing with the
 * root.
 */
#include "web/static_site.h"

#include <fstream>
#include <sstream>

#include "http/api_error.h"
#include "web/content_types.h"

namespace lx::web {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kInMemoryLimit = 4u << 20;  // larger files are streamed, uncompressed
constexpr std::string_view kImmutable = "public, max-age=31536000, immutable";

std::optional<std::string> readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return std::move(content).str();
}

bool isRegularFile(const fs::path& file) {
  // The overload with an error code makes a missing or unreadable path answer false instead of
  // throwing.
  std::error_code error;
  return fs::is_regular_file(file, error);
}

}  // namespace

StaticSite::StaticSite(fs::path root) : root_(std::move(root)) {}

// Asked anew on each request, so an interface deployed after the start is picked up without a
// restart.
bool StaticSite::available() const { return isRegularFile(root_ / "index.html"); }

fs::path StaticSite::canonicalRoot() const {
  std::error_code error;
  fs::path canonical = fs::canonical(root_, error);
  return error ? fs::path{} : canonical;
}

std::optional<fs::path> StaticSite::insideRoot(const fs::path& candidate) const {
  if (!isRegularFile(candidate)) return std::nullopt;
  std::error_code error;
  const fs::path real = fs::canonical(candidate, error);
  const fs::path root = canonicalRoot();
  // An empty root must be refused here, since it would count as a prefix of every path below.
  if (error || root.empty()) return std::nullopt;
  // Compares whole path components: with the root /srv/web, the file /srv/web-old/a.js differs at
  // the second name and is refused, although its text starts with the root's.
  const auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (rootEnd != root.end()) return std::nullopt;  // resolved outside the root
  return real;
}

std::optional<fs::path> StaticSite::resolve(std::string_view requestPath) const {
  // The explicit length 2 keeps the NUL in the search set; as a plain literal the set would end
  // before it.
  if (requestPath.empty() || requestPath.front() != '/' ||
      requestPath.find_first_of(std::string_view("\0\\", 2)) != std::string_view::npos) {
    return std::nullopt;
  }
  // Rebuild the path from its segments, refusing any that climbs out.
  fs::path relative;
  std::string_view rest = requestPath.substr(1);
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (segment == "..") return std::nullopt;
    // Skipping these makes "/a//./b" the same as "/a/b", and "/" an empty relative path.
    if (segment.empty() || segment == ".") continue;
    relative /= fs::path(segment);
  }

  const fs::path base = root_ / relative;
  // For "/docs" this tries docs, docs.html, docs/index.html and the root's index.html. A directory
  // fails the regular file test and falls through to the next candidate.
  const fs::path candidates[] = {
      base,
      fs::path(base.string() + ".html"),
      base / "index.html",
      root_ / "index.html",
  };
  for (const auto& candidate : candidates) {
    if (auto found = insideRoot(candidate)) return found;
  }
  return std::nullopt;
}

http::Reply StaticSite::serve(std::string_view requestPath, std::string_view acceptEncoding) const {
  if (!available()) {
    throw http::ApiError(503, "WEB_UNAVAILABLE", "网页版界面尚未部署，请联系管理员");
  }
  const auto file = resolve(requestPath);
  if (!file) throw http::ApiError::notFound("页面不存在");

  const std::string contentType(contentTypeFor(*file));
  // Taken from the file found, not from the request: a missing "/assets/old.js" falls back to
  // index.html and so gets "no-cache" rather than a year of caching.
  const fs::path relative = file->lexically_relative(canonicalRoot());
  const bool hashedAsset = relative.begin() != relative.end() && *relative.begin() == "assets";
  const std::string cacheControl = hashedAsset ? std::string(kImmutable) : "no-cache";

  std::error_code error;
  const std::uintmax_t size = fs::file_size(*file, error);
  if (error) throw http::ApiError::notFound("页面不存在");
  // The limit is 4 MiB, and a file of exactly that size is still read into memory.
  if (size > kInMemoryLimit) {
    return http::Reply::file(*file, size, contentType).header("Cache-Control", cacheControl);
  }

  const bool compressible = isCompressible(contentType);
  const Encoding encoding = compressible ? preferredEncoding(acceptEncoding) : Encoding::Identity;
  std::optional<std::string> body;
  bool encoded = false;
  if (encoding != Encoding::Identity) {
    // A variant made by the build wins over compressing here.
    const fs::path variant(file->string() + std::string(fileSuffix(encoding)));
    // Checked like any other file, because the variant may itself be a link that leaves the root.
    // If it cannot be read, `body` stays unset and the original is sent below.
    if (auto precompressed = insideRoot(variant)) {
      body = readFile(*precompressed);
      encoded = body.has_value();
    } else if (auto original = readFile(*file); original && !original->empty()) {
      auto modified = fs::last_write_time(*file, error);
      if (auto compressed = compressed_.get(*file, *original, modified, encoding)) {
        body = std::move(compressed);
        encoded = true;
      } else {
        body = std::move(original);
      }
    }
  }
  if (!body) body = readFile(*file);
  if (!body) throw http::ApiError::notFound("页面不存在");

  http::Reply reply =
      body->empty() ? http::Reply::noContent() : http::Reply::bytes(std::move(*body), contentType);
  reply.header("Cache-Control", cacheControl);
  // Sent even when this answer is uncompressed, so that a shared cache keeps the variants apart
  // and does not hand brotli to a client that cannot read it.
  if (compressible) reply.header("Vary", "Accept-Encoding");
  if (encoded) reply.header("Content-Encoding", std::string(encodingName(encoding)));
  return reply;
}

void registerWebRoutes(http::Router& router, const StaticSite& site) {
  // The site is captured by reference and must outlive the router.
  router.setFallback([&site](http::Request& request) {
    return site.serve(request.path(), request.header("Accept-Encoding").value_or(""));
  });
}

}  // namespace lx::web
