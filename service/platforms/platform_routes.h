// GET /platforms: the trading platforms for the tenant workspace.
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::platforms {

void registerPlatformRoutes(http::Router& router, Services& services);

}  // namespace lx::platforms
