/*
 * Turns a five-part compact JWE into the JSON object sealed in it. Opener::open checks the header
 * first, then decrypts the content key and the content, and only then judges the issue time and
 * parses the body. The replay guard comes last, so a token id is used up only by a token that
 * decrypted, was fresh and held a JSON object. The decryption helpers report failure as an empty
 * optional, which open turns into one common refusal.
 */
#include "jwe/opener.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <array>
#include <cctype>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/base64url.h"
#include "common/bounded_json.h"
#include "http/api_error.h"

namespace lx::jwe {

namespace {

constexpr std::size_t kContentKeyBytes = 32;
constexpr std::size_t kIvBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr std::size_t kLargestJti = 128;

struct PkeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// The default text covers most refusals, so the caller does not learn which check failed; only a
// changed key, an expired token and a reused one get their own message.
http::ApiError invalid(std::string message = "加密请求无效，请刷新页面后重试") {
  return {400, kInvalidSealedBody, std::move(message)};
}

// Empty parts are kept: "a..b" gives three parts and an empty input gives one, so the count of
// five in open is exact. The parts are views into `compact` and live no longer than its text.
std::vector<std::string_view> splitParts(std::string_view compact) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto dot = compact.find('.');
    parts.push_back(compact.substr(0, dot));
    if (dot == std::string_view::npos) break;
    compact.remove_prefix(dot + 1);
  }
  return parts;
}

std::string decoded(std::string_view text) {
  auto bytes = base64UrlDecode(text);
  if (!bytes) throw invalid();
  return std::move(*bytes);
}

const unsigned char* bytesOf(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

std::optional<std::string> rsaOaep256Decrypt(EVP_PKEY* key, const std::string& encrypted) {
  std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree> context(EVP_PKEY_CTX_new(key, nullptr));
  if (!context || EVP_PKEY_decrypt_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
      EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha256()) != 1 ||
      EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha256()) != 1) {
    return std::nullopt;
  }
  // The first call, without an output buffer, only asks for the room needed (256 bytes for a
  // 2048-bit key); the second decrypts and sets `size` to the real length, such as 32.
  std::size_t size = 0;
  if (EVP_PKEY_decrypt(context.get(), nullptr, &size, bytesOf(encrypted), encrypted.size()) != 1) {
    return std::nullopt;
  }
  std::string plain(size, '\0');
  if (EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &size,
                       bytesOf(encrypted), encrypted.size()) != 1) {
    return std::nullopt;
  }
  plain.resize(size);
  return plain;
}

// The content key; a key that does not decrypt is replaced by random bytes, so that the body
// then fails at the tag like any other forgery (no difference to learn from, RFC 7516 §11.5).
std::string contentKey(EVP_PKEY* key, const std::string& encrypted) {
  auto plain = rsaOaep256Decrypt(key, encrypted);
  // The length matters as well: the cipher reads 32 bytes from the key, so a shorter one would be
  // read past its end.
  if (plain && plain->size() == kContentKeyBytes) return std::move(*plain);
  std::string substitute(kContentKeyBytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(substitute.data()), kContentKeyBytes);
  return substitute;
}

std::optional<std::string> aes256GcmDecrypt(const std::string& key, const std::string& iv,
                                            std::string_view aad, const std::string& ciphertext,
                                            std::string tag) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  // The order is fixed by OpenSSL: the cipher first, then the IV length, and only then the key and
  // the IV.
  if (!context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()),
                          nullptr) != 1 ||
      EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(iv)) != 1) {
    return std::nullopt;
  }
  int size = 0;
  // A null output marks these bytes as additional data: they count towards the tag but produce no
  // plaintext. They must go in before the ciphertext.
  if (EVP_DecryptUpdate(context.get(), nullptr, &size,
                        reinterpret_cast<const unsigned char*>(aad.data()),
                        static_cast<int>(aad.size())) != 1) {
    return std::nullopt;
  }
  std::string plain(ciphertext.size() + kTagBytes, '\0');
  int written = 0;
  // What this writes is not yet authenticated; it may leave the function only after the final call
  // has matched the tag.
  if (EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                        bytesOf(ciphertext), static_cast<int>(ciphertext.size())) != 1) {
    return std::nullopt;
  }
  // The call takes a non-const pointer, which is why `tag` is passed by value.
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                          tag.data()) != 1) {
    return std::nullopt;
  }
  int last = 0;
  if (EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + written,
                          &last) != 1) {
    return std::nullopt;  // the tag does not match: forged or damaged
  }
  plain.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
  return plain;
}

// Whole seconds as a JSON integer (non-negative ones arrive as unsigned numbers).
bool readWholeSeconds(const nlohmann::json& value, std::int64_t& seconds) {
  // Tested first because is_number_integer is true for unsigned numbers too, and a value above the
  // signed maximum would turn negative in the cast.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return false;
    }
    seconds = static_cast<std::int64_t>(number);
    return true;
  }
  // Refuses fractions, strings and the like. Negative seconds pass here and fail at the time check
  // in open.
  if (!value.is_number_integer()) return false;
  seconds = value.get<std::int64_t>();
  return true;
}

bool validJti(const std::string& jti) {
  if (jti.empty() || jti.size() > kLargestJti) return false;
  // Unsigned, because isalnum is undefined for negative char values.
  for (unsigned char c : jti) {
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

}  // namespace

Opener::Opener(const RsaKey& key, ReplayGuard& guard, Clock clock)
    : key_(key), guard_(guard), clock_(std::move(clock)) {}

nlohmann::json Opener::open(std::string_view compact) const {
  const auto parts = splitParts(compact);
  if (parts.size() != 5) throw invalid();

  // With exceptions off, broken JSON yields a discarded value, which is not an object and so is
  // refused below.
  const auto header = nlohmann::json::parse(decoded(parts[0]), nullptr, false);
  if (!header.is_object()) throw invalid();
  // A missing member and one that is not a string both read as empty, which the comparisons and
  // validJti then refuse.
  const auto text = [&](const char* name) {
    const auto it = header.find(name);
    return it != header.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (text("alg") != "RSA-OAEP-256" || text("enc") != "A256GCM" || header.contains("zip") ||
      header.contains("crit")) {
    throw invalid();
  }
  if (text("kid") != key_.kid()) throw invalid("加密密钥已更新，请刷新页面后重试");
  const auto iat = header.find("iat");
  std::int64_t issuedSeconds = 0;
  const std::string jti = text("jti");
  if (iat == header.end() || !readWholeSeconds(*iat, issuedSeconds) || !validJti(jti)) {
    throw invalid();
  }

  const std::string iv = decoded(parts[2]);
  const std::string tag = decoded(parts[4]);
  if (iv.size() != kIvBytes || tag.size() != kTagBytes) throw invalid();
  const std::string key = contentKey(key_.privateKey(), decoded(parts[1]));
  // The header goes in exactly as received, still encoded; decoding and encoding it again could
  // change bytes and break the tag.
  const auto plain = aes256GcmDecrypt(key, iv, parts[0], decoded(parts[3]), tag);
  if (!plain) throw invalid();

  using std::chrono::seconds;
  const TimePoint now = clock_();
  // Cut to whole seconds, so a token issued at 1000 still passes at 1300.9. That is why its id is
  // kept until 1301, one second beyond the freshness limit.
  const std::int64_t nowSeconds =
      std::chrono::duration_cast<seconds>(now.time_since_epoch()).count();
  // Both ends are included: at 1000, issue times from 700 to 1300 pass. The limit is applied to
  // the clock's side, so an extreme `iat` cannot overflow.
  if (issuedSeconds < nowSeconds - kFreshness.count() ||
      issuedSeconds > nowSeconds + kFreshness.count()) {
    throw invalid("加密请求已过期，请校准设备时间后重试");
  }
  // Built only after the range check, so a huge `iat` never reaches the time arithmetic.
  const TimePoint issued{seconds(issuedSeconds)};
  nlohmann::json body;
  const JsonRead read = parseBoundedJson(*plain, body);
  if (read == JsonRead::TooDeep) throw http::ApiError::jsonTooDeep();
  if (read != JsonRead::Parsed || !body.is_object()) throw invalid();
  // Remembered until the same header could no longer pass the time check.
  if (!guard_.firstUse(jti, issued + kFreshness + seconds(1), now)) {
    throw invalid("加密请求已被使用，请重新提交");
  }
  return body;
}

nlohmann::json Opener::body(const http::Request& request) const {
  const auto type = request.header("Content-Type").value_or("");
  // A prefix match, so parameters after the type are accepted. A request without a Content-Type is
  // read as plain JSON.
  if (type.rfind(kSealedContentType, 0) == 0) return open(request);
  return request.json();
}

}  // namespace lx::jwe
