// Slows down password guessing: failed sign-ins are counted per user name and per address, and
// past a few free failures each further failure locks the name (or the address) for a time that
// doubles with every failure, up to a ceiling. While locked, sign-ins are refused before any
// password is checked. Failures are forgotten after a quiet spell. Kept in memory: a restart
// forgets them, which costs an attacker a restart of the service per round.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/clock.h"

namespace lx::auth {

struct ThrottleRules {
  int freeFailuresPerName = 5;
  int freeFailuresPerAddress = 20;
  std::chrono::minutes firstLock{1};
  std::chrono::minutes longestLock{30};
  std::chrono::minutes forgetAfter{15};  // quiet time after the last failure (and the lock)
  std::size_t maxTracked = 100'000;      // names and addresses remembered at once
};

class SignInThrottle {
 public:
  explicit SignInThrottle(ThrottleRules rules = {});

  // Whole minutes (at least 1) until the name or the address may try again; nothing when
  // neither is locked.
  std::optional<int> lockedFor(std::string_view username, std::string_view address, TimePoint now);
  void failed(std::string_view username, std::string_view address, TimePoint now);
  // A success clears the name's failures (not the address's: one good account must not
  // reset the count of guesses made from an address).
  void succeeded(std::string_view username);

 private:
  struct Entry {
    int failures = 0;
    TimePoint lastFailure;
    TimePoint lockedUntil;
  };

  void countFailure(const std::string& key, int freeFailures, TimePoint now);
  std::optional<TimePoint> lockOf(const std::string& key, TimePoint now);
  void forgetQuiet(TimePoint now);

  ThrottleRules rules_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

// 429 TOO_MANY_ATTEMPTS "尝试次数过多，请 {n} 分钟后再试"
std::string tooManyAttemptsMessage(int minutes);

}  // namespace lx::auth
