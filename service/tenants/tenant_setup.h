// Creating tenants with the platform's defaults for new tenants.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"
#include "tenants/tenant.h"

namespace lx::tenants {

// The permission set new tenants start with: the stored default, else every tenant key that a
// tenant may hold.
std::vector<std::string> defaultTenantPermissions(store::Connection& connection);
// Stores the default set when the operator has none yet (first start).
void ensureTenantDefaults(store::Connection& connection, std::string_view now);

// Stores a tenant (with its company record) under a new id and the next code, granted the
// default permission set. Call inside the writing transaction.
Tenant createTenant(store::Connection& connection, std::string name, Company company,
                    std::string_view now);

}  // namespace lx::tenants
