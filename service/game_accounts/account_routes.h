// The inventory of game accounts under /game-accounts: the list with its figures, the detail,
// sealed creation and update with idempotency keys, and the credentials reveal.
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::game_accounts {

void registerAccountRoutes(http::Router& router, Services& services);

}  // namespace lx::game_accounts
