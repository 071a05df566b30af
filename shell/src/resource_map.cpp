/*
 * Finds the embedded entry for a request path and unpacks it on demand; the index stores views and
 * pointers, so the entries must outlive the map.
 */
#include "resource_map.h"

#include "brotli_codec.h"

namespace lx {

ResourceMap::ResourceMap(std::span<const EmbeddedResource> entries) {
  index_.reserve(entries.size());
  // emplace leaves an existing key alone, so the first of two entries with the same path wins.
  for (const auto& entry : entries) index_.emplace(entry.path, &entry);
}

const EmbeddedResource* ResourceMap::find(std::string_view path) const {
  const auto it = index_.find(path);
  return it == index_.end() ? nullptr : it->second;
}

const EmbeddedResource* ResourceMap::resolve(std::string_view path) const {
  if (path.empty() || path.front() != '/') {
    return find("/index.html");
  }
  if (const auto* hit = find(path)) return hit;

  std::string candidate(path);
  candidate += ".html";
  if (const auto* hit = find(candidate)) return hit;

  candidate.assign(path);
  // "/docs/" gains no second slash; path is known to be non-empty here.
  if (candidate.back() != '/') candidate += '/';
  candidate += "index.html";
  if (const auto* hit = find(candidate)) return hit;

  return find("/index.html");
}

std::vector<std::uint8_t> decode_resource(const EmbeddedResource& entry) {
  return brotli_decompress({entry.data, entry.size}, entry.decoded_size);
}

}  // namespace lx
