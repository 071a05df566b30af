// The operator's platform games and game configurations.
//
//   GET  /saas/platform-games                 the 螃蟹 catalogue, paged, with the sync state
//   POST /saas/platform-games/actions/sync    {} → the sync state
//   GET  /saas/platform-games/{id}/panzhi-matches
//   POST /saas/platform-games/{id}/actions/{enable|panzhi|adapt}
//   GET  /saas/game-configs                   one row per enabled game and platform figures
//   POST /saas/game-configs/actions/sync      {} → the sync state
//   GET  /saas/game-configs/{gameId}/{platform}
//   POST /saas/game-configs/{gameId}/{platform}/actions/{apply|ignore}  {ids}
#pragma once

#include "app/services.h"
#include "http/router.h"
#include "jobs/job_host.h"

namespace lx::catalogue {

void registerCatalogueRoutes(http::Router& router, Services& services);
// The sync accounts' sign-ins and the catalogue syncs.
void registerCatalogueJobs(jobs::JobHost& host, Services& services);

}  // namespace lx::catalogue
