// What the signed-in caller may see of the inventory, from the caller's access. (Who may edit
// an account: game_accounts/account_service.h.)
#pragma once

#include "auth/access.h"
#include "game_accounts/account.h"

namespace lx::game_accounts {

Visibility visibilityOf(const auth::Access& access);

}  // namespace lx::game_accounts
