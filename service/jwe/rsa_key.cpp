/*
 * Loads an RSA private key from a PEM file, creating the file when it is missing, and publishes
 * the public half as a key set. loadOrCreate reads even a newly made key back from the file
 * through fromPem, so created and existing keys pass the same checks. The constructor works out
 * the encoded modulus, exponent and key id once, and publicKeySet only puts them together.
 */
#include "jwe/rsa_key.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/base64url.h"
#include "common/digest.h"
#include "common/ids.h"

namespace lx::jwe {

namespace fs = std::filesystem;

namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct BnFree {
  void operator()(BIGNUM* number) const { BN_free(number); }
};

// The bytes carry no leading zeros, as a JSON key requires: the exponent 65537 becomes 01 00 01,
// encoded as "AQAB". OpenSSL allocates the number and the caller has to free it.
std::string bigEndianBytes(EVP_PKEY* key, const char* name) {
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) {
    throw std::runtime_error("cannot read the RSA key's parameters");
  }
  std::unique_ptr<BIGNUM, BnFree> number(raw);
  std::string bytes(static_cast<std::size_t>(BN_num_bytes(number.get())), '\0');
  BN_bn2bin(number.get(), reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

std::string privatePem(EVP_PKEY* key) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  // No cipher and no passphrase are given, so the PEM text is unencrypted and the file's mode is
  // what protects it.
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    throw std::runtime_error("cannot encode the generated RSA key");
  }
  char* data = nullptr;
  // The memory belongs to the BIO, so it is copied into a string before the BIO is freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeAll(int fd, const std::string& text, const fs::path& file) {
  std::size_t done = 0;
  // write may take only part of the text, so the loop goes on from what was done; a call
  // interrupted by a signal is simply repeated.
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw std::runtime_error("cannot write " + file.string());
    done += static_cast<std::size_t>(written);
  }
}

// Writes a new key beside the final name and links it into place: the final file appears
// complete or not at all, and a key that another service stored meanwhile is kept.
void storeNewKey(const fs::path& file) {
  EVP_PKEY* generated = EVP_RSA_gen(RsaKey::kGeneratedBits);
  if (generated == nullptr) throw std::runtime_error("cannot generate the RSA key");
  const std::string pem = [&] {
    try {
      std::string text = privatePem(generated);
      EVP_PKEY_free(generated);
      return text;
    } catch (...) {
      EVP_PKEY_free(generated);
      throw;
    }
  }();
  // In the same directory because a hard link cannot cross file systems; the random part keeps
  // services that start together apart.
  const fs::path temporary = file.string() + "." + randomHex(8) + ".tmp";
  // The mode is set at creation, so the key is at no moment readable by others, and O_EXCL refuses
  // a file that already exists.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + temporary.string());
  try {
    writeAll(fd, pem, temporary);
    // Flushed before the link, so that a crash does not leave the final name on a file whose
    // content never reached the disk.
    if (::fsync(fd) != 0) throw std::runtime_error("cannot write " + temporary.string());
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  ::close(fd);
  // Unlike rename, link fails with EEXIST instead of replacing a file that is already there.
  const int linked = ::link(temporary.c_str(), file.c_str());
  // Saved at once, because the unlink that follows may overwrite errno.
  const int linkError = errno;
  ::unlink(temporary.c_str());
  // EEXIST counts as success: loadOrCreate then reads the key the other service stored.
  if (linked != 0 && linkError != EEXIST) {
    throw std::runtime_error("cannot store the RSA key as " + file.string());
  }
}

}  // namespace

void RsaKey::Free::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

RsaKey::RsaKey(std::unique_ptr<EVP_PKEY, Free> key, std::string kid) : key_(std::move(key)) {
  n_ = base64UrlEncode(bigEndianBytes(key_.get(), OSSL_PKEY_PARAM_RSA_N));
  e_ = base64UrlEncode(bigEndianBytes(key_.get(), OSSL_PKEY_PARAM_RSA_E));
  // The thumbprint is made from e_ and n_, so both must be set by now. A key id given by the
  // caller is kept as it is.
  if (kid.empty()) {
    // RFC 7638: the required members in lexicographic order, no white space.
    kid = base64UrlEncode(sha256(R"({"e":")" + e_ + R"(","kty":"RSA","n":")" + n_ + R"("})"));
  }
  kid_ = std::move(kid);
}

RsaKey::~RsaKey() = default;
RsaKey::RsaKey(RsaKey&&) noexcept = default;
RsaKey& RsaKey::operator=(RsaKey&&) noexcept = default;

RsaKey RsaKey::fromPem(std::string_view pem, std::string kid) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  std::unique_ptr<EVP_PKEY, Free> key(
      bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  // The constructor reads RSA parameters without checking the key again, so anything missing or of
  // another type has to stop here.
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
    throw std::runtime_error("not an RSA private key in PEM form");
  }
  if (EVP_PKEY_get_bits(key.get()) < 2048) throw std::runtime_error("the RSA key is too short");
  return RsaKey(std::move(key), std::move(kid));
}

RsaKey RsaKey::loadOrCreate(const fs::path& file) {
  std::error_code error;
  // An error while looking also counts as missing; if the file does exist, the link in storeNewKey
  // leaves it untouched.
  if (!fs::exists(file, error)) storeNewKey(file);
  // An older copy may have been made readable to others: keep it to the owner.
  struct stat info {};
  // The mask picks the rights of group and others: 0640 leaves 040 and is tightened, 0600 leaves 0
  // and is not changed.
  if (::stat(file.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
    ::chmod(file.c_str(), 0600);
  }
  try {
    return fromPem(readFile(file));
  } catch (const std::runtime_error& failure) {
    // Adds the path, which fromPem does not know.
    throw std::runtime_error(file.string() + ": " + failure.what());
  }
}

nlohmann::json RsaKey::publicKeySet() const {
  return {{"keys", nlohmann::json::array({{{"alg", "RSA-OAEP-256"},
                                           {"kty", "RSA"},
                                           {"use", "enc"},
                                           {"kid", kid_},
                                           {"n", n_},
                                           {"e", e_}}})}};
}

}  // namespace lx::jwe
