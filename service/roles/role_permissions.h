// The tenant's own roles and what each may do (/role-permissions): the role list in its order,
// the permission catalogue the matrix draws, and the keys of every role. A role's keys count only
// within the tenant's permission set; the identity is read again on every call, so a change
// applies to the role's users from their next call.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/services.h"
#include "http/router.h"

namespace lx::roles {

// The tenant catalogue as sections of pages of items; items whose key is not in `tenantSet` are
// marked disabled.
nlohmann::json tenantCatalogue(const std::vector<std::string>& tenantSet);

void registerRolePermissionRoutes(http::Router& router, Services& services);

}  // namespace lx::roles
