// The platform's super administrator, created on the first start of an empty store from the
// settings. Its initial credentials must be replaced at the first sign-in.
#pragma once

#include <optional>
#include <string>

#include "auth/passwords.h"
#include "store/database.h"

namespace lx::users {

struct FirstAdministrator {
  std::string username;
  std::optional<std::string> generatedPassword;  // when no password was configured
};

// Creates the super administrator when the store has no user at all; nothing otherwise.
std::optional<FirstAdministrator> ensureFirstAdministrator(store::Database& database,
                                                           const auth::PasswordHasher& passwords,
                                                           const std::string& username,
                                                           const std::string& password,
                                                           const std::string& now);

// A password of 16 random characters (letters, digits, - and _).
std::string generatePassword();

}  // namespace lx::users
