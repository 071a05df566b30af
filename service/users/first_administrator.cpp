/*
 * Seeds an empty store with its super administrator. It counts the users, settles on the given or
 * a generated password, hashes it, then counts again inside a transaction before writing the
 * account and its platform membership. The caller gets the generated password back in the result,
 * as the store receives just its hash.
 */
#include "users/first_administrator.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "common/base64url.h"
#include "store/membership_store.h"
#include "store/user_store.h"
#include "users/accounts.h"

namespace lx::users {

std::string generatePassword() {
  std::string bytes(12, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), 12) != 1) {
    throw std::runtime_error("the system random generator failed");
  }
  // Twelve bytes are 96 bits, and at 6 bits per character that gives exactly 16 characters with no
  // padding.
  return base64UrlEncode(bytes);
}

std::optional<FirstAdministrator> ensureFirstAdministrator(store::Database& database,
                                                           const auth::PasswordHasher& passwords,
                                                           const std::string& username,
                                                           const std::string& password,
                                                           const std::string& now) {
  auto connection = database.connect();
  // This early count spares later starts the slow password hash.
  if (store::UserStore(*connection).count() > 0) return std::nullopt;

  FirstAdministrator created{username, std::nullopt};
  if (password.empty()) created.generatedPassword = generatePassword();
  User user = newUser(
      username, passwords.hash(password.empty() ? *created.generatedPassword : password), now);
  user.mustChangeCredentials = true;
  user.isSuperAdmin = true;

  store::Transaction transaction(*connection);
  // Another service on the same store may have been quicker.
  if (store::UserStore(*connection).count() > 0) return std::nullopt;
  addUser(*connection, user);
  store::MembershipStore(*connection).addPlatformMember(user.id, std::nullopt, now);
  transaction.commit();
  return created;
}

}  // namespace lx::users
