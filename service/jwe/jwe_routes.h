#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::jwe {

// GET /api/v1/common/jwe/public_keys: the one-key set for sealing bodies; no sign-in needed.
void registerJweRoutes(http::Router& router, Services& services);

}  // namespace lx::jwe
