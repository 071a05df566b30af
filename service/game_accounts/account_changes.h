// The change history written by every change of an account (editor, actions, batch changes):
// one record per field whose display text differs, with the attribute values of the game
// named by their labels. A new password is recorded as changed, never with its text.
#pragma once

#include <string>

#include "game_accounts/account.h"
#include "store/database.h"

namespace lx::game_accounts {

struct ChangeOrigin {
  std::string source;  // manual | action | batch
  std::string reason;
  std::string actorId;
  std::string at;
};

// `before` and `after` as read from the store (names resolved).
void recordChanges(store::Connection& connection, const GameAccount& before,
                   const GameAccount& after, bool passwordChanged, const ChangeOrigin& origin);

// Fields whose history only some readers see.
inline constexpr std::string_view kCostField = "costPrice";
inline constexpr std::string_view kLoginField = "loginAccount";

}  // namespace lx::game_accounts
