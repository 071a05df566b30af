#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lx {

// One file of an embedded tree, as written by the embed_resources build tool: its absolute path
// (leading slash), its Content-Type, and its brotli-compressed bytes with the decoded size.
struct EmbeddedResource {
  const char* path;
  const char* content_type;
  const std::uint8_t* data;
  std::size_t size;
  std::size_t decoded_size;
};

}  // namespace lx

// Each embedded tree is reached through a function that the tool generates, declared with this
// macro so that the generated file and its users agree on the signature.
#define LX_DECLARE_EMBEDDED_TREE(name)      \
  namespace lx::embedded {                  \
  std::span<const EmbeddedResource> name(); \
  }
