/*
 * Builds new tenants from a stored default permission set, or from the full grantable set when
 * none is stored. createTenant fills in id, code and permissions before TenantStore writes the
 * result.
 */
#include "tenants/tenant_setup.h"

#include "auth/permissions.h"
#include "common/ids.h"
#include "store/platform_settings_store.h"
#include "store/tenant_store.h"

namespace lx::tenants {

namespace {

std::vector<std::string> everyGrantableKey() {
  // An administrator's list holds exactly what a tenant may be granted.
  return *auth::tenantSubject({"", true, {}, {}, std::nullopt}, false).permissions;
}

}  // namespace

std::vector<std::string> defaultTenantPermissions(store::Connection& connection) {
  auto stored = store::PlatformSettingsStore(connection).tenantAdminDefaults();
  // Only an absent default falls back; a stored empty list is used as it is.
  return stored ? std::move(*stored) : everyGrantableKey();
}

void ensureTenantDefaults(store::Connection& connection, std::string_view now) {
  store::PlatformSettingsStore settings(connection);
  // An existing default, even an empty one, is not overwritten, so repeated starts are harmless.
  if (!settings.tenantAdminDefaults()) {
    settings.set(store::PlatformSettingsStore::kTenantAdminDefaults, everyGrantableKey(), now);
  }
}

Tenant createTenant(store::Connection& connection, std::string name, Company company,
                    std::string_view now) {
  store::TenantStore tenants(connection);
  Tenant tenant;
  tenant.id = newId();
  tenant.code = tenants.nextCode();
  tenant.name = std::move(name);
  tenant.permissions = defaultTenantPermissions(connection);
  tenant.company = std::move(company);
  tenants.insert(tenant, now);
  return tenant;
}

}  // namespace lx::tenants
