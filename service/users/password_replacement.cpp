/*
 * Applies a password change whose hash the caller has already computed, so the transaction spans
 * just the store writes.
 */
#include "users/password_replacement.h"

#include "store/operation_log_store.h"
#include "store/profile_store.h"
#include "store/session_store.h"

namespace lx::users {

std::int64_t replacePassword(store::Connection& connection, const PasswordReplacement& change) {
  store::Transaction transaction(connection);
  store::ProfileStore(connection).savePasswordHash(change.userId, change.passwordHash, change.now);
  const std::int64_t ended = store::SessionStore(connection).removeAllOf(change.userId);
  store::OperationLogStore(connection)
      .insert({"", change.now, change.source, change.operatorId, change.tenantId, change.action});
  transaction.commit();
  // Returned after the commit, so a caller that receives the count knows the new hash is stored.
  return ended;
}

}  // namespace lx::users
