#include "auth/sign_in_throttle.h"

#include <algorithm>

namespace lx::auth {

namespace {

std::string nameKey(std::string_view username) { return "n:" + std::string(username); }
std::string addressKey(std::string_view address) { return "a:" + std::string(address); }

}  // namespace

SignInThrottle::SignInThrottle(ThrottleRules rules) : rules_(rules) {}

std::optional<TimePoint> SignInThrottle::lockOf(const std::string& key, TimePoint now) {
  const auto it = entries_.find(key);
  if (it == entries_.end() || it->second.lockedUntil <= now) return std::nullopt;
  return it->second.lockedUntil;
}

std::optional<int> SignInThrottle::lockedFor(std::string_view username, std::string_view address,
                                             TimePoint now) {
  const std::lock_guard lock(mutex_);
  const auto byName = lockOf(nameKey(username), now);
  const auto byAddress = lockOf(addressKey(address), now);
  if (!byName && !byAddress) return std::nullopt;
  const TimePoint until = std::max(byName.value_or(now), byAddress.value_or(now));
  const auto left = std::chrono::ceil<std::chrono::minutes>(until - now).count();
  return static_cast<int>(std::max<std::int64_t>(1, left));
}

void SignInThrottle::countFailure(const std::string& key, int freeFailures, TimePoint now) {
  Entry& entry = entries_[key];
  if (entry.failures > 0 &&
      now - std::max(entry.lastFailure, entry.lockedUntil) > rules_.forgetAfter) {
    entry = Entry{};
  }
  ++entry.failures;
  entry.lastFailure = now;
  const int beyond = entry.failures - freeFailures;
  if (beyond < 0) return;
  // 1, 2, 4, … minutes, never beyond the ceiling (and no shift past the width of the type).
  auto lock = rules_.longestLock;
  if (beyond < 16) lock = std::min(rules_.longestLock, rules_.firstLock * (1 << beyond));
  entry.lockedUntil = now + lock;
}

void SignInThrottle::failed(std::string_view username, std::string_view address, TimePoint now) {
  const std::lock_guard lock(mutex_);
  if (entries_.size() >= rules_.maxTracked) forgetQuiet(now);
  countFailure(nameKey(username), rules_.freeFailuresPerName, now);
  countFailure(addressKey(address), rules_.freeFailuresPerAddress, now);
}

void SignInThrottle::succeeded(std::string_view username) {
  const std::lock_guard lock(mutex_);
  entries_.erase(nameKey(username));
}

void SignInThrottle::forgetQuiet(TimePoint now) {
  std::erase_if(entries_, [&](const auto& item) {
    const Entry& entry = item.second;
    return now - std::max(entry.lastFailure, entry.lockedUntil) > rules_.forgetAfter;
  });
  // Still full: an attack from very many names or addresses. Keep the locked ones.
  if (entries_.size() >= rules_.maxTracked) {
    std::erase_if(entries_, [&](const auto& item) { return item.second.lockedUntil <= now; });
  }
}

std::string tooManyAttemptsMessage(int minutes) {
  return "尝试次数过多，请 " + std::to_string(minutes) + " 分钟后再试";
}

}  // namespace lx::auth
