// Distribution calls under /game-accounts: the stores offered for distribution, the check
// before a push, the preview of a take-down, and the request that turns an operation on many
// accounts into store tasks (with one failure per account that does not qualify).
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::game_accounts {

void registerDistributionRoutes(http::Router& router, Services& services);

}  // namespace lx::game_accounts
