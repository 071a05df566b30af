// The shared game catalogue: `/games`, `/game-servers` and GET `/game-servers/platform-values`.
// Readable from every workspace with the catalogue's read keys, written only from the platform
// workspace with `games.manage` / `game-servers.manage` (never while the catalogue is locked).
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::reference {

void registerCatalogRoutes(http::Router& router, Services& services);

}  // namespace lx::reference
