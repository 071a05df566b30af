/*
 * Counts failed sign-ins per user name and per address in the store and works out how long each
 * stays locked. The caller asks lockedFor before checking a password, then reports the outcome
 * with failed or succeeded. Names and addresses share one store under different key prefixes, and
 * each has its own count, limit and lock.
 */
#include "auth/sign_in_throttle.h"

#include <algorithm>

#include "common/utc_time.h"
#include "store/sign_in_failure_store.h"

namespace lx::auth {

namespace {

// The prefixes keep a user name that looks like an address from sharing that address's count.
std::string nameKey(std::string_view username) { return "n:" + std::string(username); }
std::string addressKey(std::string_view address) { return "a:" + std::string(address); }

std::optional<TimePoint> lockOf(store::SignInFailureStore& failures, const std::string& key,
                                TimePoint now) {
  const auto found = failures.find(key);
  if (!found) return std::nullopt;
  // A time that cannot be parsed counts as no lock.
  const auto until = parseUtc(found->lockedUntil);
  if (!until || *until <= now) return std::nullopt;
  return until;
}

}  // namespace

SignInThrottle::SignInThrottle(ThrottleRules rules) : rules_(rules) {}

std::optional<int> SignInThrottle::lockedFor(store::Connection& connection,
                                             std::string_view username, std::string_view address,
                                             TimePoint now) const {
  store::SignInFailureStore failures(connection);
  const auto byName = lockOf(failures, nameKey(username), now);
  const auto byAddress = lockOf(failures, addressKey(address), now);
  if (!byName && !byAddress) return std::nullopt;
  // The longer of the two locks decides. Rounding goes up, so 61 seconds left are reported as 2
  // minutes and a retry after the stated time is not too early.
  const TimePoint until = std::max(byName.value_or(now), byAddress.value_or(now));
  const auto left = std::chrono::ceil<std::chrono::minutes>(until - now).count();
  return static_cast<int>(std::max<std::int64_t>(1, left));
}

void SignInThrottle::countFailure(store::Connection& connection, const std::string& key,
                                  int freeFailures, TimePoint now) const {
  store::SignInFailureStore failures(connection);
  int count = 0;
  TimePoint lockedUntil = now;
  if (const auto found = failures.find(key)) {
    const TimePoint last = parseUtc(found->lastFailureAt).value_or(now);
    lockedUntil = parseUtc(found->lockedUntil).value_or(now);
    // The quiet time runs from the end of the lock when that is later than the last failure.
    // Otherwise a 30-minute lock would outlast the 15 minutes of forgetAfter and the count would
    // restart after it.
    if (now - std::max(last, lockedUntil) <= rules_.forgetAfter) {
      count = found->failures;
    } else {
      lockedUntil = now;
    }
  }
  ++count;
  // With 5 free failures the fifth already locks: beyond is 0 and the lock 1 minute. The sixth
  // gives 2 minutes, the ninth 16, and the tenth would give 32 but is held at 30.
  const int beyond = count - freeFailures;
  if (beyond >= 0) {
    // 1, 2, 4, … minutes, never beyond the ceiling (and no shift past the width of the type).
    auto lock = rules_.longestLock;
    if (beyond < 16) lock = std::min(rules_.longestLock, rules_.firstLock * (1 << beyond));
    lockedUntil = now + lock;
  }
  // The last argument is the time from which the record may be forgotten, reckoned like the quiet
  // time above.
  failures.save(key, {count, formatUtc(now), formatUtc(lockedUntil)},
                formatUtc(std::max(now, lockedUntil) + rules_.forgetAfter));
}

void SignInThrottle::failed(store::Connection& connection, std::string_view username,
                            std::string_view address, TimePoint now) const {
  // One writer at a time: two instances counting the same name never lose a failure.
  store::Transaction transaction(connection);
  store::SignInFailureStore(connection).forgetQuiet(formatUtc(now));
  countFailure(connection, nameKey(username), rules_.freeFailuresPerName, now);
  countFailure(connection, addressKey(address), rules_.freeFailuresPerAddress, now);
  transaction.commit();
}

void SignInThrottle::succeeded(store::Connection& connection, std::string_view username) const {
  store::SignInFailureStore(connection).forget(nameKey(username));
}

std::string tooManyAttemptsMessage(int minutes) {
  return "尝试次数过多，请 " + std::to_string(minutes) + " 分钟后再试";
}

}  // namespace lx::auth
