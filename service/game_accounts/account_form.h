// The create and update body of an account: absent members leave a field unchanged, "" clears
// a selection or text, an empty `password` keeps the stored one, `tagIds` replaces the tags and
// `gameAttributes` is merged (a null value removes that attribute).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game_accounts/account.h"
#include "http/json_body.h"

namespace lx::game_accounts {

struct FormRules {
  bool creating = false;
  bool mayWriteCost = false;  // `account.cost`: otherwise a sent cost price is ignored
};

// Applies the body; throws ApiError 400 with a Chinese message for a malformed value. Answers
// the new game password when one was sent (to be sealed by the caller).
std::optional<std::string> applyForm(GameAccount& account, const http::JsonBody& body,
                                     const FormRules& rules);

}  // namespace lx::game_accounts
