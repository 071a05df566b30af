#include "auth/passwords.h"

#include <sodium.h>

#include <stdexcept>

#include "common/ids.h"

namespace lx::auth {

namespace {

void initialiseSodium() {
  static const int ready = sodium_init();
  if (ready < 0) throw std::runtime_error("libsodium cannot be initialised");
}

}  // namespace

bool passwordLengthValid(std::string_view password) {
  return password.size() >= kPasswordMinBytes && password.size() <= kPasswordMaxBytes;
}

PasswordCost PasswordCost::interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordCost PasswordCost::testsOnly() {
  return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

PasswordHasher::PasswordHasher(PasswordCost cost) : cost_(cost) { initialiseSodium(); }

std::string PasswordHasher::hash(std::string_view password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost_.opsLimit, cost_.memLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("not enough memory to hash a password");
  }
  return out;
}

bool PasswordHasher::verify(std::string_view storedHash, std::string_view password) const {
  // libsodium reads the hash as a C string.
  const std::string hashText(storedHash);
  return crypto_pwhash_str_verify(hashText.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyNothing(std::string_view password) const {
  std::call_once(decoyMade_, [this] { decoy_ = hash(randomHex(16)); });
  (void)verify(decoy_, password);
}

}  // namespace lx::auth
