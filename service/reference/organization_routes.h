// A tenant's `/departments` and `/employees`, always scoped to the caller's current tenant: an
// id of another tenant is not found. Creating an employee creates its sign-in user.
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::reference {

void registerOrganizationRoutes(http::Router& router, Services& services);

}  // namespace lx::reference
