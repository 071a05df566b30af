/*
 * Keeps answers to writing requests in one table and a log of credential reveals in another. The
 * lookup and the save use the same five scope columns, so an answer comes back only under the
 * tenant, user, method, path and key it was saved with. Times are compared as text, so callers
 * must pass timestamps in one format that sorts by time.
 */
#include "store/idempotency_store.h"

#include "common/ids.h"

namespace lx::store {

std::optional<StoredAnswer> IdempotencyStore::find(const IdempotencyScope& scope,
                                                   std::string_view notBefore) {
  auto query = connection_.prepare(
      "SELECT body_hash, status, answer FROM idempotency_keys WHERE tenant_id = ? AND user_id = ?"
      " AND method = ? AND path = ? AND key = ? AND created_at >= ?");
  if (!query.bind(scope.tenantId, scope.userId, scope.method, scope.path, scope.key, notBefore)
           .next()) {
    return std::nullopt;
  }
  const auto row = query.row();
  // The stored hash goes back unchecked; comparing it with the new request's body is left to the
  // caller.
  return StoredAnswer{row.text(0), static_cast<int>(row.integer(1)), row.text(2)};
}

void IdempotencyStore::save(const IdempotencyScope& scope, const StoredAnswer& answer,
                            std::string_view now, std::string_view pruneBefore) {
  // The condition names no tenant, so a save clears old rows of all tenants.
  connection_.execute("DELETE FROM idempotency_keys WHERE created_at < ?", pruneBefore);
  connection_.execute(
      "INSERT INTO idempotency_keys (tenant_id, user_id, method, path, key, body_hash, status,"
      " answer, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      scope.tenantId, scope.userId, scope.method, scope.path, scope.key, answer.bodyHash,
      answer.status, answer.answer, now);
}

void recordCredentialReveal(Connection& connection, std::string_view tenantId,
                            std::string_view accountId, std::string_view userId,
                            std::string_view now) {
  connection.execute(
      "INSERT INTO credential_reveals (id, tenant_id, account_id, user_id, revealed_at)"
      " VALUES (?, ?, ?, ?, ?)",
      newId(), tenantId, accountId, userId, now);
}

std::int64_t countCredentialReveals(Connection& connection, std::string_view tenantId,
                                    std::string_view accountId) {
  auto query = connection.prepare(
      "SELECT COUNT(*) FROM credential_reveals WHERE tenant_id = ? AND account_id = ?");
  // COUNT(*) without GROUP BY yields one row even when nothing matches, so the result of next()
  // needs no check.
  query.bind(tenantId, accountId).next();
  return query.row().integer(0);
}

}  // namespace lx::store
