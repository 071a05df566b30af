/*
 * Negotiates a content encoding from an Accept-Encoding header and produces the compressed bytes.
 * `preferredEncoding` picks the encoding, and `compress` hands the data to the brotli or gzip
 * helper, both of which work on a whole buffer in one call. `CompressionCache::get` wraps
 * `compress` and remembers its results in a map guarded by a mutex. An empty optional means that
 * there is no compressed form, and the caller has to send the original.
 */
#include "web/compression.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace lx::web {

namespace {

constexpr int kBrotliQuality = 5;  // most of the gain of 11 at a small part of its cost
constexpr int kGzipLevel = 6;

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<std::string> brotli(std::string_view data) {
  // `size` goes into the encoder as the buffer's capacity and comes back as the length written.
  // The bound is 0 when it would overflow.
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) return std::nullopt;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(kBrotliQuality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

std::optional<std::string> gzip(std::string_view data) {
  z_stream stream{};
  // 15 selects the largest window, 32 KiB, and adding 16 asks zlib for a gzip header and trailer
  // instead of its own format.
  if (deflateInit2(&stream, kGzipLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  // With room for the worst case, a single `deflate` call with `Z_FINISH` can complete the stream;
  // any result but `Z_STREAM_END` counts as a failure.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // Runs before the result is tested, so zlib's state is freed on failure too.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

// Weights above zero are not ranked: "gzip;q=1.0, br;q=0.1" gives Brotli. For "br;q=0, gzip;q=0.5"
// the first item is skipped and the answer is Gzip. An empty header gives Identity.
Encoding preferredEncoding(std::string_view acceptEncoding) {
  bool brotliAccepted = false;
  bool gzipAccepted = false;
  while (!acceptEncoding.empty()) {
    const auto comma = acceptEncoding.find(',');
    std::string_view item = acceptEncoding.substr(0, comma);
    acceptEncoding =
        comma == std::string_view::npos ? std::string_view{} : acceptEncoding.substr(comma + 1);
    const auto semicolon = item.find(';');
    const std::string_view name = trim(item.substr(0, semicolon));
    if (semicolon != std::string_view::npos) {
      const std::string_view parameter = trim(item.substr(semicolon + 1));
      // The number is copied into a string because `strtod` needs a terminating NUL. Text that is
      // not a number reads as 0 and so counts as refused.
      if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') &&
          parameter[1] == '=' &&
          std::strtod(std::string(parameter.substr(2)).c_str(), nullptr) <= 0) {
        continue;  // q=0: refused
      }
    }
    if (equalsIgnoringCase(name, "br") || name == "*") brotliAccepted = true;
    if (equalsIgnoringCase(name, "gzip") || name == "*") gzipAccepted = true;
  }
  if (brotliAccepted) return Encoding::Brotli;
  if (gzipAccepted) return Encoding::Gzip;
  return Encoding::Identity;
}

std::string_view encodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::Brotli:
      return "br";
    case Encoding::Gzip:
      return "gzip";
    case Encoding::Identity:
      break;
  }
  return "identity";
}

std::string_view fileSuffix(Encoding encoding) {
  switch (encoding) {
    case Encoding::Brotli:
      return ".br";
    case Encoding::Gzip:
      return ".gz";
    case Encoding::Identity:
      break;
  }
  return "";
}

std::optional<std::string> compress(std::string_view data, Encoding encoding) {
  switch (encoding) {
    case Encoding::Brotli:
      return brotli(data);
    case Encoding::Gzip:
      return gzip(data);
    case Encoding::Identity:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> CompressionCache::get(const std::filesystem::path& file,
                                                 std::string_view content,
                                                 std::filesystem::file_time_type modified,
                                                 Encoding encoding) {
  // Each encoding of a file has its own entry. Size and time stay out of the key, so a rebuilt
  // file replaces its old entry instead of adding one.
  const std::string key = file.string() + '\n' + std::string(encodingName(encoding));
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it != entries_.end() && it->second.size == content.size() &&
        it->second.modified == modified) {
      return it->second.bytes;
    }
  }
  // Done without the lock, so that slow compression does not hold up other requests. Two threads
  // may therefore compress the same file at once.
  auto compressed = compress(content, encoding);
  if (!compressed) return std::nullopt;
  std::lock_guard lock(mutex_);
  // Removes a stale entry, or one another thread has just stored, and takes its bytes off `used_`,
  // which must stay the sum of the stored sizes.
  if (auto it = entries_.find(key); it != entries_.end()) {
    used_ -= it->second.bytes.size();
    entries_.erase(it);
  }
  // With a limit of 64 MiB and 63 MiB used, a 2 MiB result empties the cache and leaves 2 MiB
  // used.
  if (used_ + compressed->size() > limit_) {
    entries_.clear();
    used_ = 0;
  }
  if (compressed->size() <= limit_) {
    used_ += compressed->size();
    entries_[key] = Entry{content.size(), modified, *compressed};
  }
  return compressed;
}

}  // namespace lx::web
