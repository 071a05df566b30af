/*
 * Wraps libsodium's argon2id string functions and limits how many of them run at once. Each hash
 * or verification holds a Slot while it computes; a caller that finds all slots taken blocks until
 * one is freed. The count, its mutex and the condition variable belong to the hasher and are
 * shared by its callers' threads.
 */
#include "auth/passwords.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "common/ids.h"

namespace lx::auth {

namespace {

void initialiseSodium() {
  // The static runs sodium_init once, even with several threads. It returns 1 if the library was
  // already initialised, so only negative values are failures.
  static const int ready = sodium_init();
  if (ready < 0) throw std::runtime_error("libsodium cannot be initialised");
}

}  // namespace

// Counts bytes, not characters: 24 characters of three bytes make 72 and pass, 25 make 75 and
// fail.
bool passwordLengthValid(std::string_view password) {
  return password.size() >= kPasswordMinBytes && password.size() <= kPasswordMaxBytes;
}

PasswordCost PasswordCost::interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordCost PasswordCost::testsOnly() {
  return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

// Holds one of the hasher's slots for its lifetime.
class PasswordHasher::Slot {
 public:
  explicit Slot(const PasswordHasher& hasher) : hasher_(hasher) {
    std::unique_lock lock(hasher_.slotMutex_);
    // The predicate is tested again after each wake-up, so a spurious one cannot push busy_ past
    // slots_.
    hasher_.slotFreed_.wait(lock, [this] { return hasher_.busy_ < hasher_.slots_; });
    ++hasher_.busy_;
  }
  ~Slot() {
    {
      // The inner scope releases the mutex before notify_one, so the woken thread need not wait
      // for it.
      const std::lock_guard lock(hasher_.slotMutex_);
      --hasher_.busy_;
    }
    hasher_.slotFreed_.notify_one();
  }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

 private:
  const PasswordHasher& hasher_;
};

// hardware_concurrency may return 0, and a hasher with no slots would block for ever, hence the
// minimum of 1.
PasswordHasher::PasswordHasher(PasswordCost cost, unsigned slots)
    : cost_(cost), slots_(slots != 0 ? slots : std::max(1u, std::thread::hardware_concurrency())) {
  initialiseSodium();
}

std::string PasswordHasher::hash(std::string_view password) const {
  const Slot slot(*this);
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
  const Slot slot(*this);
  return crypto_pwhash_str_verify(hashText.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyNothing(std::string_view password) const {
  // hash gives its slot back before verify takes one, so this works even with a single slot. If
  // hash throws, the flag stays unset and the next call tries again.
  std::call_once(decoyMade_, [this] { decoy_ = hash(randomHex(16)); });
  (void)verify(decoy_, password);
}

}  // namespace lx::auth
