// Sealing a body for a sealed route the way the interface does: compact JWE (RFC 7516) with
// RSA-OAEP-256 for a fresh content key and A256GCM for the content, the additional data being
// the encoded protected header {alg, enc, kid, iat, jti}. The key is the service's published
// public key (a JWK of GET /api/v1/common/jwe/public_keys).
#pragma once

#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace lx::jwe {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PublicKey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The RSA public key of a JWK's `n` and `e`; throws std::runtime_error for anything else.
PublicKey publicKeyFromJwk(const nlohmann::json& jwk);

struct SealHeader {
  std::string alg = "RSA-OAEP-256";
  std::string enc = "A256GCM";
  std::string kid;
  std::int64_t iat = 0;  // seconds since the epoch
  std::string jti;       // a fresh random id when empty
};

// `plain` sealed for `key`; throws std::runtime_error when the cryptography fails.
std::string seal(EVP_PKEY* key, const SealHeader& header, const std::string& plain);

}  // namespace lx::jwe
