// The login machine's calls: its sign-up and status for the workbench, and its own protocol.
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::agents {

void registerAgentRoutes(http::Router& router, Services& services);

}  // namespace lx::agents
