#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::auth {

// The session calls under /api/v1/auth/: status, login (sealed), me, logout, workspaces, tenant
// (the workspace switch) and change-initial-credentials (sealed).
void registerAuthRoutes(http::Router& router, Services& services);

}  // namespace lx::auth
