// What the signed-in caller may see of the inventory, from the caller's access.
#pragma once

#include "game_accounts/account.h"
#include "auth/access.h"

namespace lx::game_accounts {

Visibility visibilityOf(const auth::Access& access);

// `canEdit` of an account: `key` held, and an administrator or the account's creator.
bool mayEdit(const auth::Access& access, const GameAccount& account,
             auth::PermissionKey key = "account.edit");

}  // namespace lx::game_accounts
