// Encryption of secrets kept at rest (game passwords): AES-256-GCM under the service's secret
// key, a fresh 96-bit nonce per value, and additional data that ties a sealed value to the
// record it belongs to (a value copied onto another record does not open). The key is 32
// random bytes in a file only the service's user may read, generated at the first start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lx::crypto {

class SecretBox {
 public:
  static constexpr std::string_view kDefaultFileName = "secret.key";

  // Reads the key file (64 hex digits), or creates it (mode 0600) when absent. Throws
  // std::runtime_error when it cannot be read or holds no valid key.
  static SecretBox loadOrCreate(const std::filesystem::path& file);
  explicit SecretBox(std::string key);  // 32 raw bytes

  // "v1." + base64url(nonce | ciphertext | tag).
  std::string seal(std::string_view plain, std::string_view context) const;
  // Nothing when the text was not sealed under this key and context, or was altered.
  std::optional<std::string> open(std::string_view sealed, std::string_view context) const;
  // HMAC-SHA256 of `data` (32 raw bytes) under a key derived from the secret key for
  // `purpose`, so that one purpose's codes say nothing about another's.
  std::string mac(std::string_view purpose, std::string_view data) const;

 private:
  std::string key_;
};

}  // namespace lx::crypto
