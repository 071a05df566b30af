#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::users {

// POST /api/v1/saas/users/{userId}/password (sealed): an administrator sets another user's
// password. In the platform workspace the operator needs the reset right and may reset the
// users `mayResetPassword` allows; in a tenant the administrator (`users.manage`) may reset the
// tenant's own employees only, and every other account is unknown there (404). Every session of
// the user ends.
void registerPasswordResetRoutes(http::Router& router, Services& services);

}  // namespace lx::users
