/*
 * Keeps one row per key in sign_in_failures: a caller reads the record with find, works out the
 * new one and writes it back with save. A row leaves by key or through the sweep in forgetQuiet.
 */
#include "store/sign_in_failure_store.h"

namespace lx::store {

std::optional<SignInFailures> SignInFailureStore::find(std::string_view key) {
  auto query = connection_.prepare(
      "SELECT failures, last_failure_at, locked_until FROM sign_in_failures WHERE key = ?");
  if (!query.bind(key).next()) return std::nullopt;
  const auto row = query.row();
  return SignInFailures{static_cast<int>(row.integer(0)), row.text(1), row.text(2)};
}

// Replaces the whole record and adds nothing itself: after reading 2, the caller passes 3.
void SignInFailureStore::save(std::string_view key, const SignInFailures& failures,
                              std::string_view forgetAt) {
  connection_.execute(
      "INSERT INTO sign_in_failures (key, failures, last_failure_at, locked_until, forget_at)"
      " VALUES (?, ?, ?, ?, ?) ON CONFLICT (key) DO UPDATE SET failures = excluded.failures,"
      " last_failure_at = excluded.last_failure_at, locked_until = excluded.locked_until,"
      " forget_at = excluded.forget_at",
      key, failures.failures, failures.lastFailureAt, failures.lockedUntil, forgetAt);
}

void SignInFailureStore::forget(std::string_view key) {
  connection_.execute("DELETE FROM sign_in_failures WHERE key = ?", key);
}

// Compares times as text, so they must share one sortable format; a row due exactly at `now`
// stays.
void SignInFailureStore::forgetQuiet(std::string_view now) {
  connection_.execute("DELETE FROM sign_in_failures WHERE forget_at < ?", now);
}

}  // namespace lx::store
