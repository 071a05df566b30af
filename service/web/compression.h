// Compressed variants of the interface's files: precompressed files beside the originals
// (name.br, name.gz) when the build made them, else compressed once on first use and kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lx::web {

enum class Encoding { Identity, Brotli, Gzip };

// The best encoding that an Accept-Encoding header allows: brotli, then gzip.
Encoding preferredEncoding(std::string_view acceptEncoding);
std::string_view encodingName(Encoding encoding);  // "br", "gzip"
std::string_view fileSuffix(Encoding encoding);    // ".br", ".gz"

std::optional<std::string> compress(std::string_view data, Encoding encoding);

// Compressed bytes of files, keyed by path, size and modification time so that a rebuilt file
// is compressed again. Bounded: it starts over when it would grow past its limit.
class CompressionCache {
 public:
  explicit CompressionCache(std::size_t limitBytes = 64u << 20) : limit_(limitBytes) {}

  std::optional<std::string> get(const std::filesystem::path& file, std::string_view content,
                                 std::filesystem::file_time_type modified, Encoding encoding);

 private:
  struct Entry {
    std::size_t size;
    std::filesystem::file_time_type modified;
    std::string bytes;
  };
  std::size_t limit_;
  std::size_t used_ = 0;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace lx::web
