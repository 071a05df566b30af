#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "embedded_resource.h"

namespace lx {

// Read-only index over an embedded tree. Building it costs one hash insert per entry; lookups
// never copy the compressed bytes.
class ResourceMap {
 public:
  explicit ResourceMap(std::span<const EmbeddedResource> entries);

  std::size_t size() const { return index_.size(); }

  // The entry stored under exactly this key, or nullptr.
  const EmbeddedResource* find(std::string_view path) const;

  // The entry that answers a request for `path` (already percent-decoded): the path itself,
  // then path + ".html", then path + "/index.html", then "/index.html". nullptr only when even
  // "/index.html" is missing.
  const EmbeddedResource* resolve(std::string_view path) const;

 private:
  std::unordered_map<std::string_view, const EmbeddedResource*> index_;
};

// The decoded bytes of an entry. Throws BrotliError when the stored stream is corrupt.
std::vector<std::uint8_t> decode_resource(const EmbeddedResource& entry);

}  // namespace lx
