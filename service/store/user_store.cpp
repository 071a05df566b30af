/*
 * Reads and writes login accounts in the users table. Both finders and insert use one column list,
 * and readUser turns a row in that order into a User. Updates touch only the columns they name and
 * take the time of change from the caller.
 */
#include "store/user_store.h"

namespace lx::store {

namespace {

// The order is a contract: readUser reads by position (id is 0, updated_at is 11) and insert binds
// its values in the same order. A new column needs a change in all three, plus one more question
// mark in insert.
constexpr std::string_view kColumns =
    "id, username, password_hash, display_name, avatar, email, phone, enabled,"
    " must_change_credentials, is_super_admin, created_at, updated_at";

users::User readUser(const Row& row) {
  users::User user;
  user.id = row.text(0);
  user.username = row.text(1);
  user.passwordHash = row.text(2);
  user.displayName = row.text(3);
  user.avatar = row.text(4);
  user.email = row.text(5);
  user.phone = row.text(6);
  user.enabled = row.boolean(7);
  user.mustChangeCredentials = row.boolean(8);
  user.isSuperAdmin = row.boolean(9);
  user.createdAt = row.text(10);
  user.updatedAt = row.text(11);
  return user;
}

}  // namespace

std::optional<users::User> UserStore::findById(std::string_view id) {
  auto query = connection_.prepare("SELECT " + std::string(kColumns) + " FROM users WHERE id = ?");
  if (!query.bind(id).next()) return std::nullopt;
  return readUser(query.row());
}

std::optional<users::User> UserStore::findByUsername(std::string_view username) {
  auto query =
      connection_.prepare("SELECT " + std::string(kColumns) + " FROM users WHERE username = ?");
  if (!query.bind(username).next()) return std::nullopt;
  return readUser(query.row());
}

// A yes or no at this moment, not a reservation: another writer can take the name before insert,
// which then fails on the constraint.
bool UserStore::usernameTaken(std::string_view username) {
  auto query = connection_.prepare("SELECT 1 FROM users WHERE username = ?");
  return query.bind(username).next();
}

std::int64_t UserStore::count() {
  auto query = connection_.prepare("SELECT COUNT(*) FROM users");
  return query.next() ? query.row().integer(0) : 0;
}

void UserStore::insert(const users::User& user) {
  connection_.execute("INSERT INTO users (" + std::string(kColumns) +
                          ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      user.id, user.username, user.passwordHash, user.displayName, user.avatar,
                      user.email, user.phone, user.enabled, user.mustChangeCredentials,
                      user.isSuperAdmin, user.createdAt, user.updatedAt);
}

// One UPDATE changes name, hash and flag together, so the flag cannot be cleared while the old
// password stays.
void UserStore::replaceInitialCredentials(std::string_view id, std::string_view username,
                                          std::string_view passwordHash, std::string_view now) {
  connection_.execute(
      "UPDATE users SET username = ?, password_hash = ?, must_change_credentials = 0,"
      " updated_at = ? WHERE id = ?",
      username, passwordHash, now, id);
}

void UserStore::setEnabled(std::string_view id, bool enabled, std::string_view now) {
  connection_.execute("UPDATE users SET enabled = ?, updated_at = ? WHERE id = ?", enabled, now,
                      id);
}

// Writes the hash as it stands in `user`, so pass an account loaded from the store even when only
// the name changes; an empty hash would replace the stored one. The time is `now`, not
// user.updatedAt, and other changed fields are not saved.
void UserStore::updateAccount(const users::User& user, std::string_view now) {
  connection_.execute(
      "UPDATE users SET username = ?, display_name = ?, password_hash = ?, updated_at = ?"
      " WHERE id = ?",
      user.username, user.displayName, user.passwordHash, now, user.id);
}

}  // namespace lx::store
