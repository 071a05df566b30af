/*
 * Builds user records in memory and inserts them into the store, answering a name collision with
 * one and the same 409 error.
 */
#include "users/accounts.h"

#include "common/ids.h"
#include "http/api_error.h"
#include "store/user_store.h"

namespace lx::users {

namespace {

http::ApiError taken() { return {409, "USERNAME_TAKEN", kUsernameTaken}; }

}  // namespace

User newUser(std::string username, std::string passwordHash, std::string_view now) {
  User user;
  user.id = newId();
  user.username = std::move(username);
  user.passwordHash = std::move(passwordHash);
  user.createdAt = std::string(now);
  user.updatedAt = user.createdAt;
  return user;
}

void addUser(store::Connection& connection, const User& user) {
  store::UserStore users(connection);
  if (users.usernameTaken(user.username)) throw taken();
  try {
    users.insert(user);
  } catch (const store::StoreError& error) {
    // The check above and the insert are separate steps, so another connection can take the name
    // in between; the constraint failure then gives the same answer.
    if (error.kind() == store::StoreError::Kind::Constraint) throw taken();
    throw;
  }
}

}  // namespace lx::users
