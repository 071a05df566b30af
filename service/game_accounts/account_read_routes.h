// Read-only views of accounts for the editor: the intake check of a login, the public product
// data and where an account's data came from.
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::game_accounts {

void registerAccountReadRoutes(http::Router& router, Services& services);

}  // namespace lx::game_accounts
