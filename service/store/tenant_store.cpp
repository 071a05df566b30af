/*
 * Maps tenants to two tables, tenants and tenant_companies, with the company row keyed by the
 * tenant's id. The permission list is stored as JSON text, where NULL means absent and differs
 * from an empty list. The class opens no transaction: callers hold one around nextCode and insert.
 * Times come from the caller.
 */
#include "store/tenant_store.h"

#include <cstdio>

#include "store/json_list.h"

namespace lx::store {

std::optional<tenants::Tenant> TenantStore::find(std::string_view id) {
  auto query = connection_.prepare(
      "SELECT t.id, t.code, t.name, t.enabled, t.mode, t.permissions, t.deleted_at,"
      " c.name, c.short_name, c.logo, c.contact, c.phone, c.address, c.intro"
      " FROM tenants t LEFT JOIN tenant_companies c ON c.tenant_id = t.id WHERE t.id = ?");
  // The LEFT JOIN still finds a tenant that has no company row.
  if (!query.bind(id).next()) return std::nullopt;
  const Row row = query.row();
  tenants::Tenant tenant;
  tenant.id = row.text(0);
  tenant.code = row.text(1);
  tenant.name = row.text(2);
  tenant.enabled = row.boolean(3);
  // Any text other than "maintenance" reads as Normal.
  tenant.mode = row.text(4) == "maintenance" ? tenants::Mode::Maintenance : tenants::Mode::Normal;
  // NULL leaves the optional unset (not restricted), while a stored empty list sets it to an empty
  // list (nothing granted).
  if (!row.isNull(5)) tenant.permissions = fromJsonList(row.text(5));
  tenant.deleted = !row.isNull(6);
  tenant.company = {row.text(7),  row.text(8),  row.text(9), row.text(10),
                    row.text(11), row.text(12), row.text(13)};
  return tenant;
}

std::string TenantStore::nextCode() {
  // Updating before reading makes this transaction hold the write lock, so two writers cannot read
  // the same value.
  connection_.execute("UPDATE sequences SET value = value + 1 WHERE name = 'tenant_code'");
  auto query = connection_.prepare("SELECT value FROM sequences WHERE name = 'tenant_code'");
  const long long value = query.next() ? query.row().integer(0) : 1;
  char code[32];
  // Pads to six digits without cutting: 42 gives T000042 and 1000000 gives T1000000.
  std::snprintf(code, sizeof code, "T%06lld", value);
  return code;
}

void TenantStore::insert(const tenants::Tenant& tenant, std::string_view now) {
  std::optional<std::string> permissions;
  if (tenant.permissions) permissions = toJsonList(*tenant.permissions);
  connection_.execute(
      "INSERT INTO tenants (id, code, name, enabled, mode, permissions, created_at, updated_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      tenant.id, tenant.code, tenant.name, tenant.enabled, tenants::modeName(tenant.mode),
      permissions, now, now);
  const auto& company = tenant.company;
  // The second of two writes that belong together; without a transaction around them, a failure
  // here would leave a tenant without its company row.
  connection_.execute(
      "INSERT INTO tenant_companies (tenant_id, name, short_name, logo, contact, phone, address,"
      " intro, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      tenant.id, company.name, company.shortName, company.logo, company.contact, company.phone,
      company.address, company.intro, now);
}

// As in the other setters, an unknown id matches no row and raises no error here.
void TenantStore::setEnabled(std::string_view id, bool enabled, std::string_view now) {
  connection_.execute("UPDATE tenants SET enabled = ?, updated_at = ? WHERE id = ?", enabled, now,
                      id);
}

void TenantStore::setMode(std::string_view id, tenants::Mode mode, std::string_view now) {
  connection_.execute("UPDATE tenants SET mode = ?, updated_at = ? WHERE id = ?",
                      tenants::modeName(mode), now, id);
}

void TenantStore::setPermissions(std::string_view id,
                                 const std::optional<std::vector<std::string>>& permissions,
                                 std::string_view now) {
  // Stays unset for an absent list, so that find can tell it from an empty one.
  std::optional<std::string> text;
  if (permissions) text = toJsonList(*permissions);
  connection_.execute("UPDATE tenants SET permissions = ?, updated_at = ? WHERE id = ?", text, now,
                      id);
}

}  // namespace lx::store
