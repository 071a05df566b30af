// The two catalogue syncs, run by a job through the sync accounts: the platform games (the whole
// 螃蟹 catalogue, and the 盼之 catalogue that 螃蟹 games are linked to) and the publishing-page
// snapshots of every enabled game on each platform it has a game on. A sync asked for while the
// operator's login machine is needed and offline waits as queued and runs once it is back; each
// also runs once a day by itself.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

#include "app/services.h"
#include "jobs/job_host.h"
#include "store/catalogue_platform_store.h"

namespace lx::catalogue {

inline constexpr std::string_view kPlatformGamesSync = "platform-games";
inline constexpr std::string_view kGameConfigsSync = "game-configs";

// Asks for a sync: it runs soon, or waits for the login machine.
store::CatalogueSync requestSync(Services& services, std::string_view kind);

// {syncing, queued} of a sync's state.
bool syncing(const store::CatalogueSync& sync);
bool queued(const store::CatalogueSync& sync);

// Runs a sync now in the calling thread (the job's work; tests call it to wait for one).
void runSync(Services& services, std::string_view kind);

void registerCatalogueSyncJobs(jobs::JobHost& host, Services& services);

}  // namespace lx::catalogue
