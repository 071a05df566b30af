/*
 * Stores pushes and the outcome of each try, while the sending and the choice of the next time lie
 * with the caller. A push is inserted, handed out by due(), and then marked delivered, failed or
 * given up. It stays open while both its delivered and given-up times are NULL, and no method here
 * deletes a row.
 */
#include "store/callback_outbox_store.h"

namespace lx::store {

namespace {

// Includes the table, so callers add only a WHERE tail. The order is that of the indexes in
// readPush.
constexpr std::string_view kColumns =
    "SELECT id, tenant_id, event, body, attempts, next_attempt_at, created_at, delivered_at,"
    " given_up_at, last_error FROM callback_outbox";

CallbackPush readPush(const Row& row) {
  return {row.text(0),         row.optionalText(1), row.text(2), row.text(3),
          row.integer(4),      row.text(5),         row.text(6), row.optionalText(7),
          row.optionalText(8), row.text(9)};
}

}  // namespace

// Attempts, last error and both end times aren't written, so the table's defaults apply whatever
// the push carries in them.
void CallbackOutboxStore::insert(const CallbackPush& push) {
  connection_.execute(
      "INSERT INTO callback_outbox (id, tenant_id, event, body, next_attempt_at, created_at)"
      " VALUES (?, ?, ?, ?, ?, ?)",
      push.id, push.tenantId, push.event, push.body, push.nextAttemptAt, push.createdAt);
}

// Times are compared as stored strings, so `now` must have the same sortable format. With tries
// due at 10:00, 10:01 and 10:05, now 10:03 and limit 5, the first two return. Reading reserves
// nothing: a second call before an outcome is recorded gives the same pushes.
std::vector<CallbackPush> CallbackOutboxStore::due(std::string_view now, std::int64_t limit) {
  auto query =
      connection_.prepare(std::string(kColumns) +
                          " WHERE delivered_at IS NULL AND given_up_at IS NULL"
                          " AND next_attempt_at <= ? ORDER BY next_attempt_at, id LIMIT ?");
  query.bind(now, limit);
  std::vector<CallbackPush> pushes;
  while (query.next()) pushes.push_back(readPush(query.row()));
  return pushes;
}

// `attempts` is the new total, not a step to add.
void CallbackOutboxStore::delivered(std::string_view id, std::int64_t attempts,
                                    std::string_view at) {
  connection_.execute(
      "UPDATE callback_outbox SET attempts = ?, delivered_at = ?, last_error = '' WHERE id = ?",
      attempts, at, id);
}

// Sets neither end time, so an open push comes up in due() again once `nextAttemptAt` is reached.
void CallbackOutboxStore::failed(std::string_view id, std::int64_t attempts, std::string_view error,
                                 std::string_view nextAttemptAt) {
  connection_.execute(
      "UPDATE callback_outbox SET attempts = ?, last_error = ?, next_attempt_at = ? WHERE id = ?",
      attempts, error, nextAttemptAt, id);
}

// The given-up time alone takes the push out of due(); its old next try stays in the row.
void CallbackOutboxStore::givenUp(std::string_view id, std::int64_t attempts,
                                  std::string_view error, std::string_view at) {
  connection_.execute(
      "UPDATE callback_outbox SET attempts = ?, last_error = ?, given_up_at = ? WHERE id = ?",
      attempts, error, at, id);
}

std::optional<CallbackPush> CallbackOutboxStore::find(std::string_view id) {
  auto query = connection_.prepare(std::string(kColumns) + " WHERE id = ?");
  query.bind(id);
  if (!query.next()) return std::nullopt;
  return readPush(query.row());
}

}  // namespace lx::store
