/*
 * Keeps a user's views as one text with a version counter. A save reads the version, then writes
 * only if it is still the same, so of two saves starting from one version only one succeeds.
 */
#include "store/account_view_store.h"

namespace lx::store {

StoredAccountViews accountViews(Connection& connection, std::string_view tenantId,
                                std::string_view userId) {
  auto query = connection.prepare(
      "SELECT views, version FROM user_account_views WHERE tenant_id = ? AND user_id = ?");
  // Without a row the struct's defaults come back; their version 0 makes saveAccountViews insert
  // instead of update.
  if (!query.bind(tenantId, userId).next()) return {};
  return {query.row().text(0), query.row().integer(1)};
}

std::optional<std::int64_t> saveAccountViews(Connection& connection, std::string_view tenantId,
                                             std::string_view userId, std::string_view views,
                                             std::optional<std::int64_t> expectedVersion,
                                             std::string_view now) {
  const auto current = accountViews(connection, tenantId, userId).version;
  // With no expected version this check is skipped, yet the write below still depends on the
  // version just read.
  if (expectedVersion && *expectedVersion != current) return std::nullopt;
  // A writer that came first in between leaves nothing to insert or a different version.
  const auto written =
      current == 0
          ? connection.execute(
                "INSERT INTO user_account_views (tenant_id, user_id, views, version, updated_at)"
                " VALUES (?, ?, ?, 1, ?) ON CONFLICT (tenant_id, user_id) DO NOTHING",
                tenantId, userId, views, now)
          : connection.execute(
                "UPDATE user_account_views SET views = ?, version = version + 1, updated_at = ?"
                " WHERE tenant_id = ? AND user_id = ? AND version = ?",
                views, now, tenantId, userId, current);
  // From version 3 the update stores 4 and 4 is returned; a first insert stores 1, which is 0 + 1.
  if (written != 1) return std::nullopt;
  return current + 1;
}

}  // namespace lx::store
