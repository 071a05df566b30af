// Creating login accounts, shared by registration, the first administrator, the demo data and
// the user screens.
#pragma once

#include <string>
#include <string_view>

#include "store/database.h"
#include "users/user.h"

namespace lx::users {

inline constexpr const char* kUsernameTaken = "该账号已被使用";

// A new enabled user with a fresh id; hash the password before the writing transaction.
User newUser(std::string username, std::string passwordHash, std::string_view now);

// Stores the user; throws ApiError 409 USERNAME_TAKEN when the name is in use.
void addUser(store::Connection& connection, const User& user);

}  // namespace lx::users
