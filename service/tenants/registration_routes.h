#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::tenants {

// Sealed POST /api/v1/public/register: no sign-in; refused while registration is closed.
void registerRegistrationRoutes(http::Router& router, Services& services);

}  // namespace lx::tenants
