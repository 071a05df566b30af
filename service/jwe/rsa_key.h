// The service's key pair for sealed bodies: RSA, kept as a PEM file in the data directory that
// only the service's user may read, generated at the first start. The public half is published as
// a one-key JSON Web Key Set; its `kid` is the RFC 7638 thumbprint, so it stays the same for as
// long as the key does.
#pragma once

#include <openssl/types.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace lx::jwe {

class RsaKey {
 public:
  static constexpr int kGeneratedBits = 2048;
  static constexpr std::string_view kFileName = "jwe-private-key.pem";

  // Reads `file` (by default <data>/jwe-private-key.pem), or generates and stores it (mode
  // 0600) when absent. Several services starting on one file end up with the same key. Throws
  // std::runtime_error when the file is unreadable or not an RSA private key.
  static RsaKey loadOrCreate(const std::filesystem::path& file);
  // A key from PEM text; `kid` empty means the thumbprint.
  static RsaKey fromPem(std::string_view pem, std::string kid = {});

  ~RsaKey();
  RsaKey(RsaKey&&) noexcept;
  RsaKey& operator=(RsaKey&&) noexcept;

  const std::string& kid() const { return kid_; }
  // {"keys": [{"alg": "RSA-OAEP-256", "kty": "RSA", "use": "enc", "kid", "n", "e"}]}
  nlohmann::json publicKeySet() const;
  EVP_PKEY* privateKey() const { return key_.get(); }

 private:
  struct Free {
    void operator()(EVP_PKEY* key) const;
  };
  RsaKey(std::unique_ptr<EVP_PKEY, Free> key, std::string kid);

  std::unique_ptr<EVP_PKEY, Free> key_;
  std::string n_;  // base64url, big-endian, no leading zero bytes
  std::string e_;
  std::string kid_;
};

}  // namespace lx::jwe
