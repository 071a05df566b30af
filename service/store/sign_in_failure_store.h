// Failed sign-ins per key (a user name or an address), shared by every instance of the service.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/database.h"

namespace lx::store {

struct SignInFailures {
  int failures = 0;
  std::string lastFailureAt;  // stored times (formatUtc)
  std::string lockedUntil;
};

class SignInFailureStore {
 public:
  explicit SignInFailureStore(Connection& connection) : connection_(connection) {}

  std::optional<SignInFailures> find(std::string_view key);
  // Writes the key's count; the row goes once `forgetAt` has passed.
  void save(std::string_view key, const SignInFailures& failures, std::string_view forgetAt);
  void forget(std::string_view key);
  // Drops the rows whose quiet spell ended before `now`.
  void forgetQuiet(std::string_view now);

 private:
  Connection& connection_;
};

}  // namespace lx::store
