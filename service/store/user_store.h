#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database.h"
#include "users/user.h"

namespace lx::store {

// Login accounts.
class UserStore {
 public:
  explicit UserStore(Connection& connection) : connection_(connection) {}

  std::optional<users::User> findById(std::string_view id);
  // Exact, case-sensitive match.
  std::optional<users::User> findByUsername(std::string_view username);
  bool usernameTaken(std::string_view username);
  std::int64_t count();

  // Throws StoreError (Constraint) when the name is taken.
  void insert(const users::User& user);
  // New name and password hash; clears mustChangeCredentials.
  void replaceInitialCredentials(std::string_view id, std::string_view username,
                                 std::string_view passwordHash, std::string_view now);
  void setEnabled(std::string_view id, bool enabled, std::string_view now);
  // The name, display name and password hash of an account edited by its tenant; throws
  // StoreError (Constraint) when the name is taken.
  void updateAccount(const users::User& user, std::string_view now);

 private:
  Connection& connection_;
};

}  // namespace lx::store
