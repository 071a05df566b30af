// The changes of PATCH /game-accounts/batch applied to one account: the distribution tag, the
// account tags (add, remove, set) and the asking price (set, add a signed amount, a signed
// percentage). Only this system's price changes; nothing is sent to the platforms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game_accounts/account.h"
#include "http/json_body.h"

namespace lx::game_accounts {

struct BatchChange {
  std::optional<std::string> distributionTagId;  // "" clears
  std::optional<std::vector<std::string>> tagIds;
  std::string tagMode;                   // add | remove | set
  std::optional<std::string> priceMode;  // set | add | percent
  std::int64_t priceValue = 0;           // cents (set, add) or hundredths of a percent
};

// Reads the change members of the body; throws ApiError 400 when none or a malformed one is
// given.
BatchChange readBatchChange(const http::JsonBody& body);

// Applies the change; answers the reason in Chinese when it cannot apply to this account.
std::optional<std::string> applyBatchChange(GameAccount& account, const BatchChange& change);

}  // namespace lx::game_accounts
