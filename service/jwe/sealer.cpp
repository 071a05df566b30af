/*
 * Turns a JWK into an RSA public key and seals text under such a key as a five-part compact JWE. A
 * caller builds the key once and lends it to `seal`, which draws a content key and IV for that one
 * call, wraps the content key with RSA and encrypts the text with AES-GCM. Nothing is kept between
 * calls. A failed step throws, and the smart pointers around the OpenSSL handles free what earlier
 * steps had made.
 */
#include "jwe/sealer.h"

#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <stdexcept>

#include "common/base64url.h"
#include "common/ids.h"

namespace lx::jwe {

namespace {

// A256GCM takes a 256-bit key (32 bytes), a 96-bit IV (12 bytes) and a 128-bit tag (16 bytes).
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kIvBytes = 12;
constexpr int kTagBytes = 16;

struct BnFree {
  void operator()(BIGNUM* number) const { BN_free(number); }
};
struct ParamBuildFree {
  void operator()(OSSL_PARAM_BLD* build) const { OSSL_PARAM_BLD_free(build); }
};
struct ParamFree {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
struct PkeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Reads one base64url member as an unsigned big-endian number: "AQAB" decodes to 01 00 01, which
// is 65537. A missing or non-string member and a malformed one throw different messages, both
// naming the member.
std::unique_ptr<BIGNUM, BnFree> bigNumber(const nlohmann::json& jwk, const char* member) {
  const auto found = jwk.find(member);
  if (found == jwk.end() || !found->is_string()) {
    throw std::runtime_error(std::string("the key has no ") + member);
  }
  const auto bytes = base64UrlDecode(found->get<std::string>());
  // No bytes at all would become the number zero, so an empty value is refused like a malformed
  // one.
  if (!bytes || bytes->empty()) throw std::runtime_error(std::string("bad key member ") + member);
  std::unique_ptr<BIGNUM, BnFree> number(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes->data()),
                static_cast<int>(bytes->size()), nullptr));
  if (!number) throw std::runtime_error("cannot read the key");
  return number;
}

// Callers chain OpenSSL calls with &&, so the first failure stops the rest and ends up here as one
// exception.
void require(bool done, const char* what) {
  if (!done) throw std::runtime_error(std::string("sealing failed: ") + what);
}

}  // namespace

PublicKey publicKeyFromJwk(const nlohmann::json& jwk) {
  if (!jwk.is_object()) throw std::runtime_error("the key is not an object");
  const auto n = bigNumber(jwk, "n");
  const auto e = bigNumber(jwk, "e");
  // The builder only refers to `n` and `e` until OSSL_PARAM_BLD_to_param copies them, so both must
  // live at least that long.
  const std::unique_ptr<OSSL_PARAM_BLD, ParamBuildFree> build(OSSL_PARAM_BLD_new());
  require(build && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) == 1 &&
              OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) == 1,
          "key parameters");
  const std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(build.get()));
  const std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree> context(
      EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    throw std::runtime_error("cannot build the RSA public key");
  }
  // The raw key has no owner until this point; the returned pointer frees it.
  return PublicKey(key);
}

std::string seal(EVP_PKEY* key, const SealHeader& header, const std::string& plain) {
  const nlohmann::ordered_json protectedHeader = {
      {"alg", header.alg},
      {"enc", header.enc},
      {"kid", header.kid},
      {"iat", header.iat},
      {"jti", header.jti.empty() ? randomHex(16) : header.jti}};
  // The header is serialised once, and this exact text serves both as additional data and as the
  // first part of the result. Encoding it again in another form would make the tag fail at the
  // receiver.
  const std::string aad = base64UrlEncode(protectedHeader.dump());
  unsigned char cek[kKeyBytes];
  unsigned char iv[kIvBytes];
  // GCM must never see the same key and IV pair twice, so both are drawn anew for each body.
  require(RAND_bytes(cek, sizeof cek) == 1 && RAND_bytes(iv, sizeof iv) == 1, "random bytes");

  const std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree> rsa(EVP_PKEY_CTX_new(key, nullptr));
  // OpenSSL's default OAEP digest is SHA-1; RSA-OAEP-256 needs SHA-256 for the label hash and for
  // MGF1.
  require(rsa && EVP_PKEY_encrypt_init(rsa.get()) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(rsa.get(), RSA_PKCS1_OAEP_PADDING) == 1 &&
              EVP_PKEY_CTX_set_rsa_oaep_md(rsa.get(), EVP_sha256()) == 1 &&
              EVP_PKEY_CTX_set_rsa_mgf1_md(rsa.get(), EVP_sha256()) == 1,
          "key wrapping setup");
  std::size_t size = 0;
  // With no output buffer this call only reports the room needed, 256 bytes for a 2048-bit key.
  require(EVP_PKEY_encrypt(rsa.get(), nullptr, &size, cek, sizeof cek) == 1, "key wrapping");
  std::string encryptedKey(size, '\0');
  require(EVP_PKEY_encrypt(rsa.get(), reinterpret_cast<unsigned char*>(encryptedKey.data()), &size,
                           cek, sizeof cek) == 1,
          "key wrapping");
  encryptedKey.resize(size);

  const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> gcm(EVP_CIPHER_CTX_new());
  // The cipher is chosen first without key or IV, because the IV length has to be set before the
  // IV is given.
  require(gcm && EVP_EncryptInit_ex(gcm.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(gcm.get(), EVP_CTRL_GCM_SET_IVLEN, sizeof iv, nullptr) == 1 &&
              EVP_EncryptInit_ex(gcm.get(), nullptr, nullptr, cek, iv) == 1,
          "cipher setup");
  int written = 0;
  // A null output buffer marks the input as additional data, which must go in before any content.
  require(EVP_EncryptUpdate(gcm.get(), nullptr, &written,
                            reinterpret_cast<const unsigned char*>(aad.data()),
                            static_cast<int>(aad.size())) == 1,
          "additional data");
  // GCM output is as long as its input. For 5 bytes of text the buffer holds 21, 5 are written,
  // the final call adds none and the resize leaves 5.
  std::string ciphertext(plain.size() + kTagBytes, '\0');
  require(EVP_EncryptUpdate(gcm.get(), reinterpret_cast<unsigned char*>(ciphertext.data()),
                            &written, reinterpret_cast<const unsigned char*>(plain.data()),
                            static_cast<int>(plain.size())) == 1,
          "content");
  int last = 0;
  require(EVP_EncryptFinal_ex(
              gcm.get(), reinterpret_cast<unsigned char*>(ciphertext.data()) + written, &last) == 1,
          "content");
  ciphertext.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
  std::string tag(kTagBytes, '\0');
  // The tag exists only after the final call.
  require(EVP_CIPHER_CTX_ctrl(gcm.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) == 1, "tag");

  return aad + "." + base64UrlEncode(encryptedKey) + "." +
         base64UrlEncode(std::string(reinterpret_cast<char*>(iv), sizeof iv)) + "." +
         base64UrlEncode(ciphertext) + "." + base64UrlEncode(tag);
}

}  // namespace lx::jwe
