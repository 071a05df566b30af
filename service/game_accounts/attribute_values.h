// Game attribute values checked against the game's attribute design before they are stored:
// each value must have its definition's value kind and keep its rules (lengths, ranges, whole
// numbers, the definition's own options, real dates). Values of definitions the game does not
// have are dropped; values that did not change are kept as they are, so that a rule tightened
// later does not block editing an account's other fields.
#pragma once

#include <nlohmann/json.hpp>

#include "game_accounts/account.h"
#include "game_accounts/display_texts.h"

namespace lx::game_accounts {

// Throws ApiError 400 VALIDATION_ERROR naming the attribute for the first value that breaks its
// definition. `before`: the values stored until now (an empty object for a new account).
void checkAttributeValues(GameAccount& account, const GameDesign& design,
                          const nlohmann::json& before);

}  // namespace lx::game_accounts
