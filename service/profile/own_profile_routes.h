#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::profile {

// The signed-in user's own corner, in either workspace and without a permission:
// GET/PUT /api/v1/auth/profile, PUT/DELETE /api/v1/auth/avatar and GET /api/v1/auth/devices
// (the user's sign-in sessions).
void registerOwnProfileRoutes(http::Router& router, Services& services);

}  // namespace lx::profile
