/*
 * Encrypts texts with AES-256-GCM under one 32-byte key and derives MACs from the same key. A
 * sealed text is the prefix followed by the base64url form of nonce, ciphertext and tag; seal puts
 * it together and open takes it apart, so the two must change together. The context is
 * authenticated but not stored: open succeeds only with the context given to seal. loadOrCreate
 * keeps the key in a file, and texts sealed under a lost key cannot be opened again.
 */
#include "crypto/secret_box.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "common/base64url.h"
#include "common/digest.h"
#include "common/ids.h"

namespace lx::crypto {

namespace {

constexpr std::size_t kKeyBytes = 32;
// This is OpenSSL's default nonce length for GCM, so neither seal nor open sets it. Another length
// would need an explicit control call in both.
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr std::string_view kPrefix = "v1.";

// Lets the smart pointer free the cipher context on every way out, including a throw.
struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Accepts lower-case digits only, the form randomHex writes. Empty text gives an empty result,
// which loadOrCreate refuses by its length.
std::optional<std::string> fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    for (std::size_t j = 0; j < 2; ++j) {
      const char c = hex[i + j];
      // Makes room for the next digit: "a3" gives 10, then 10 * 16 + 3 = 163.
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else {
        return std::nullopt;
      }
    }
    out.push_back(static_cast<char>(value));
  }
  return out;
}

// Creates the file only when it does not exist yet, so that services starting together on one
// data directory keep the key that was written first.
void writeNewKey(const std::filesystem::path& file) {
  // O_EXCL makes the check for an existing file and its creation one step; mode 0600 leaves the
  // file to its owner.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return;  // made meanwhile (or unwritable: reading reports it)
  const std::string text = randomHex(kKeyBytes) + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written) {
    // A short write also counts as a failure. The file is removed because a partial key left
    // behind would be found, and refused, at the next start.
    std::filesystem::remove(file);
    throw std::runtime_error("cannot write the secret key file " + file.string());
  }
}

}  // namespace

SecretBox SecretBox::loadOrCreate(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) writeNewKey(file);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // Catches a file that could not be opened. An empty file is refused by the length check below.
  if (!in) throw std::runtime_error("cannot read the secret key file " + file.string());
  std::string hex = text.str();
  // Drops the line end that writeNewKey adds, and any spaces or carriage returns left by editing.
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r' || hex.back() == ' ')) {
    hex.pop_back();
  }
  auto key = fromHex(hex);
  if (!key || key->size() != kKeyBytes) {
    throw std::runtime_error("the secret key file " + file.string() +
                             " must hold 64 lower-case hex digits");
  }
  return SecretBox(std::move(*key));
}

SecretBox::SecretBox(std::string key) : key_(std::move(key)) {
  // The cipher calls get only a pointer to the key and read 32 bytes from it, so a shorter key
  // would be read past its end.
  if (key_.size() != kKeyBytes) throw std::invalid_argument("the secret key must be 32 bytes");
}

std::string SecretBox::seal(std::string_view plain, std::string_view context) const {
  std::string nonce(kNonceBytes, '\0');
  // Each call needs a fresh nonce, because GCM loses its protection when one repeats under the
  // same key. Sealing the same text twice therefore gives different results.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceBytes) != 1) {
    throw std::runtime_error("no random bytes");
  }
  CipherContext cipher(EVP_CIPHER_CTX_new());
  // GCM adds no padding, so the ciphertext is as long as the plain text and the final step has
  // nothing to write.
  std::string out(plain.size(), '\0');
  int length = 0;
  std::string tag(kTagBytes, '\0');
  // The order matters: the context goes in first, with no output buffer, then the text, and the
  // tag can be fetched only after the final step. The chain stops at the first failure.
  if (!cipher ||
      EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, bytes(key_), bytes(nonce)) !=
          1 ||
      EVP_EncryptUpdate(cipher.get(), nullptr, &length, bytes(context),
                        static_cast<int>(context.size())) != 1 ||
      EVP_EncryptUpdate(cipher.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                        bytes(plain), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(cipher.get(), nullptr, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1) {
    throw std::runtime_error("encryption failed");
  }
  return std::string(kPrefix) + base64UrlEncode(nonce + out + tag);
}

std::optional<std::string> SecretBox::open(std::string_view sealed,
                                           std::string_view context) const {
  if (!sealed.starts_with(kPrefix)) return std::nullopt;
  const auto raw = base64UrlDecode(sealed.substr(kPrefix.size()));
  // An empty plain text still seals to 12 + 16 = 28 bytes. Anything shorter would make the
  // subtraction for the body wrap.
  if (!raw || raw->size() < kNonceBytes + kTagBytes) return std::nullopt;
  const std::string_view all(*raw);
  const auto nonce = all.substr(0, kNonceBytes);
  const auto body = all.substr(kNonceBytes, all.size() - kNonceBytes - kTagBytes);
  // Copied because the control call below takes a pointer to writable memory.
  std::string tag(all.substr(all.size() - kTagBytes));
  CipherContext cipher(EVP_CIPHER_CTX_new());
  std::string out(body.size(), '\0');
  int length = 0;
  // The final step compares the tag, so the tag must be set before it. Until then out holds
  // unverified text, which is why any failure returns nothing; a wrong key, another context and
  // altered data all look the same to the caller.
  if (!cipher ||
      EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, bytes(key_), bytes(nonce)) !=
          1 ||
      EVP_DecryptUpdate(cipher.get(), nullptr, &length, bytes(context),
                        static_cast<int>(context.size())) != 1 ||
      EVP_DecryptUpdate(cipher.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                        bytes(body), static_cast<int>(body.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(cipher.get(), nullptr, &length) != 1) {
    return std::nullopt;
  }
  return out;
}

std::string SecretBox::mac(std::string_view purpose, std::string_view data) const {
  // The inner HMAC derives a separate key for each purpose, so the same data under two purposes
  // gives unrelated MACs.
  return hmacSha256(hmacSha256(key_, purpose), data);
}

}  // namespace lx::crypto
