// Actions on one account that move its statuses (POST /game-accounts/{id}/actions/{action}):
// the health axis (mark a problem, restore, void, restore a manual void) and the recovery order
// (complete, return to the seller). Each action has its right, its precondition (else 409 with
// the reason in Chinese) and its effect; unknown names have no action.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

#include "auth/permissions.h"
#include "game_accounts/account.h"

namespace lx::game_accounts {

struct AccountAction {
  std::string_view name;
  auth::PermissionKey permission;
};

// The action of a path segment, or nothing.
std::optional<AccountAction> findAction(std::string_view name);

// Checks the precondition and applies the effect to `account` (not stored, version unchanged);
// throws ApiError 409 when the account's state forbids the action, 400 for a malformed body.
void applyAction(GameAccount& account, const AccountAction& action, const nlohmann::json& body);

}  // namespace lx::game_accounts
