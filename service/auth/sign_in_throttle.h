// Slows down password guessing: failed sign-ins are counted per user name and per address, and
// past a few free failures each further failure locks the name (or the address) for a time that
// doubles with every failure, up to a ceiling. While locked, sign-ins are refused before any
// password is checked. Failures are forgotten after a quiet spell. The counts live in the store,
// so every instance of a deployment sees the same ones and a restart forgets nothing.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "store/database.h"

namespace lx::auth {

struct ThrottleRules {
  int freeFailuresPerName = 5;
  int freeFailuresPerAddress = 20;
  std::chrono::minutes firstLock{1};
  std::chrono::minutes longestLock{30};
  std::chrono::minutes forgetAfter{15};  // quiet time after the last failure (and the lock)
};

class SignInThrottle {
 public:
  explicit SignInThrottle(ThrottleRules rules = {});

  // Whole minutes (at least 1) until the name or the address may try again; nothing when
  // neither is locked.
  std::optional<int> lockedFor(store::Connection& connection, std::string_view username,
                               std::string_view address, TimePoint now) const;
  void failed(store::Connection& connection, std::string_view username, std::string_view address,
              TimePoint now) const;
  // A success clears the name's failures (not the address's: one good account must not
  // reset the count of guesses made from an address).
  void succeeded(store::Connection& connection, std::string_view username) const;

 private:
  void countFailure(store::Connection& connection, const std::string& key, int freeFailures,
                    TimePoint now) const;

  ThrottleRules rules_;
};

// 429 TOO_MANY_ATTEMPTS "尝试次数过多，请 {n} 分钟后再试"
std::string tooManyAttemptsMessage(int minutes);

}  // namespace lx::auth
