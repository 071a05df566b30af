/*
 * Reads and writes one number of days per tenant, with a fallback for tenants that have no row.
 */
#include "store/account_settings_store.h"

namespace lx::store {

std::int64_t saleWaitReminderDays(Connection& connection, std::string_view tenantId) {
  auto query = connection.prepare(
      "SELECT sale_wait_reminder_days FROM tenant_account_settings WHERE tenant_id = ?");
  // Only a missing row gives the default; a stored 0 is returned as 0.
  if (!query.bind(tenantId).next()) return kDefaultSaleWaitReminderDays;
  return query.row().integer(0);
}

void saveSaleWaitReminderDays(Connection& connection, std::string_view tenantId, std::int64_t days,
                              std::string_view now) {
  // First and later saves are the same call: saving 5 and then 10 leaves one row holding 10.
  connection.execute(
      "INSERT INTO tenant_account_settings (tenant_id, sale_wait_reminder_days, updated_at)"
      " VALUES (?, ?, ?) ON CONFLICT (tenant_id) DO UPDATE SET"
      " sale_wait_reminder_days = excluded.sale_wait_reminder_days,"
      " updated_at = excluded.updated_at",
      tenantId, days, now);
}

}  // namespace lx::store
