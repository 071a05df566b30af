// Sealing bodies the way the interface does (compact JWE, RSA-OAEP-256 + A256GCM), for tests
// that call sealed routes.
#pragma once

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>

#include "common/base64url.h"
#include "common/ids.h"

namespace lx::testing {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PublicKey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The public key of a JWK's `n` and `e`.
inline PublicKey publicKeyFromJwk(const nlohmann::json& jwk) {
  const auto n = base64UrlDecode(jwk.at("n").get<std::string>()).value();
  const auto e = base64UrlDecode(jwk.at("e").get<std::string>()).value();
  BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()),
                         static_cast<int>(n.size()), nullptr);
  BIGNUM* be = BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()),
                         static_cast<int>(e.size()), nullptr);
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, bn);
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, be);
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata_init(context) != 1 ||
      EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params) != 1) {
    key = nullptr;
  }
  EVP_PKEY_CTX_free(context);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(build);
  BN_free(bn);
  BN_free(be);
  if (key == nullptr) throw std::runtime_error("cannot build the RSA public key");
  return PublicKey(key);
}

struct SealHeader {
  std::string alg = "RSA-OAEP-256";
  std::string enc = "A256GCM";
  std::string kid;
  std::int64_t iat = 0;
  std::string jti = randomHex(16);
};

inline std::string seal(EVP_PKEY* key, const SealHeader& header, const std::string& plain) {
  const nlohmann::ordered_json protectedHeader = {{"alg", header.alg},
                                                  {"enc", header.enc},
                                                  {"kid", header.kid},
                                                  {"iat", header.iat},
                                                  {"jti", header.jti}};
  const std::string a = base64UrlEncode(protectedHeader.dump());
  unsigned char cek[32];
  unsigned char iv[12];
  RAND_bytes(cek, sizeof cek);
  RAND_bytes(iv, sizeof iv);

  EVP_PKEY_CTX* rsa = EVP_PKEY_CTX_new(key, nullptr);
  EVP_PKEY_encrypt_init(rsa);
  EVP_PKEY_CTX_set_rsa_padding(rsa, RSA_PKCS1_OAEP_PADDING);
  EVP_PKEY_CTX_set_rsa_oaep_md(rsa, EVP_sha256());
  EVP_PKEY_CTX_set_rsa_mgf1_md(rsa, EVP_sha256());
  std::size_t size = 0;
  EVP_PKEY_encrypt(rsa, nullptr, &size, cek, sizeof cek);
  std::string encryptedKey(size, '\0');
  EVP_PKEY_encrypt(rsa, reinterpret_cast<unsigned char*>(encryptedKey.data()), &size, cek,
                   sizeof cek);
  encryptedKey.resize(size);
  EVP_PKEY_CTX_free(rsa);

  EVP_CIPHER_CTX* gcm = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(gcm, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(gcm, EVP_CTRL_GCM_SET_IVLEN, sizeof iv, nullptr);
  EVP_EncryptInit_ex(gcm, nullptr, nullptr, cek, iv);
  int written = 0;
  EVP_EncryptUpdate(gcm, nullptr, &written, reinterpret_cast<const unsigned char*>(a.data()),
                    static_cast<int>(a.size()));
  std::string ciphertext(plain.size() + 16, '\0');
  EVP_EncryptUpdate(gcm, reinterpret_cast<unsigned char*>(ciphertext.data()), &written,
                    reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  int last = 0;
  EVP_EncryptFinal_ex(gcm, reinterpret_cast<unsigned char*>(ciphertext.data()) + written, &last);
  ciphertext.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
  std::string tag(16, '\0');
  EVP_CIPHER_CTX_ctrl(gcm, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
  EVP_CIPHER_CTX_free(gcm);

  return a + "." + base64UrlEncode(encryptedKey) + "." +
         base64UrlEncode(std::string(reinterpret_cast<char*>(iv), sizeof iv)) + "." +
         base64UrlEncode(ciphertext) + "." + base64UrlEncode(tag);
}

}  // namespace lx::testing
