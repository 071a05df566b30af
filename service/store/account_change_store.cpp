/*
 * Appends field changes of game accounts to a table and reads one account's history back. Insert
 * and query both use the tenant id held by the store, so a store reads and writes rows of its own
 * tenant only.
 */
#include "store/account_change_store.h"

namespace lx::store {

void AccountChangeStore::insert(const AccountChange& change) {
  connection_.execute(
      "INSERT INTO game_account_changes (id, tenant_id, account_id, account_version, field, label,"
      " before_text, after_text, source, reason, actor_id, created_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      change.id, tenantId_, change.accountId, change.accountVersion, change.field, change.label,
      change.before, change.after, change.source, change.reason, change.actorId, change.createdAt);
}

std::vector<AccountChange> AccountChangeStore::forAccount(std::string_view accountId) {
  // Fields changed by one write share a version, so created_at and then id settle their order.
  auto query = connection_.prepare(
      "SELECT id, account_id, account_version, field, label, before_text, after_text, source,"
      " reason, actor_id, created_at FROM game_account_changes WHERE tenant_id = ?"
      " AND account_id = ? ORDER BY account_version DESC, created_at DESC, id");
  query.bind(tenantId_, accountId);
  std::vector<AccountChange> changes;
  while (query.next()) {
    const auto row = query.row();
    // Filled by position: the SELECT list must keep the order in which AccountChange declares its
    // fields.
    changes.push_back({row.text(0), row.text(1), row.integer(2), row.text(3), row.text(4),
                       row.text(5), row.text(6), row.text(7), row.text(8), row.text(9),
                       row.text(10)});
  }
  return changes;
}

}  // namespace lx::store
