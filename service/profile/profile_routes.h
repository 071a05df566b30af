#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::profile {

// GET /api/v1/public/platform-profile: the public profile, no sign-in needed.
void registerProfileRoutes(http::Router& router, Services& services);

}  // namespace lx::profile
