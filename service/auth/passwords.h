// Passwords: 8 to 72 bytes of UTF-8, stored only as argon2id hashes (libsodium's string form,
// which carries its own salt and cost, so hashes of another cost still verify).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace lx::auth {

inline constexpr std::size_t kPasswordMinBytes = 8;
inline constexpr std::size_t kPasswordMaxBytes = 72;
inline constexpr const char* kPasswordLengthMessage = "密码需为 8–72 字节";

bool passwordLengthValid(std::string_view password);

struct PasswordCost {
  unsigned long long opsLimit;
  std::size_t memLimit;

  static PasswordCost interactive();  // libsodium's INTERACTIVE limits: the production cost
  static PasswordCost testsOnly();    // the smallest cost libsodium allows, for fast tests
};

// Hashes and verifications run at most `slots` at a time (one per core by default): each takes
// the cost's memory for its duration, so many sign-ins at once wait for a slot instead of
// taking memory and cores from everything else.
class PasswordHasher {
 public:
  explicit PasswordHasher(PasswordCost cost = PasswordCost::interactive(), unsigned slots = 0);

  // Throws std::runtime_error when the system runs out of memory for the hash.
  std::string hash(std::string_view password) const;
  bool verify(std::string_view storedHash, std::string_view password) const;
  // Takes as long as a verification, for a user name that does not exist, so that the answer
  // time does not tell which names exist.
  void verifyNothing(std::string_view password) const;

 private:
  class Slot;

  PasswordCost cost_;
  unsigned slots_;
  mutable std::mutex slotMutex_;
  mutable std::condition_variable slotFreed_;
  mutable unsigned busy_ = 0;
  mutable std::once_flag decoyMade_;
  mutable std::string decoy_;  // a hash of a random password at the current cost, made when needed
};

}  // namespace lx::auth
