#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::auth {

// GET /api/v1/auth/status (answers with or without a session) and GET /api/v1/auth/me.
void registerAuthRoutes(http::Router& router, Services& services);

}  // namespace lx::auth
