#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::auth {

// POST /api/v1/auth/password (sealed): the signed-in user changes the own password. The current
// password must be given; afterwards every session of the user has ended, this one included.
void registerOwnPasswordRoutes(http::Router& router, Services& services);

}  // namespace lx::auth
