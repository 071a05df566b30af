// Reading GET /game-accounts: the inventory filters, the status row, sorting and the figures
// of the answer. Cost filters and figures are left out for a reader without `account.cost`.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "game_accounts/account.h"
#include "http/request.h"
#include "store/account_filter.h"
#include "store/game_account_store.h"

namespace lx::game_accounts {

struct AccountListQuery {
  store::AccountFilter filter;
  store::AccountOrder order;
  store::PageWindow page;
  // The statuses the figures count: those ticked in the status row in their fixed order, or
  // all seven when the row is not narrowed.
  std::vector<std::string_view> statuses;
  // Set when only game, status row and health narrow the list: its figures come from the
  // running summary.
  std::optional<store::SummaryScope> summary;
};

// Throws ApiError 400 for a malformed value (page, sort, price, date). `today`: YYYY-MM-DD.
AccountListQuery readAccountList(const http::Request& request, store::GameAccountStore& store,
                                 const Visibility& visibility, std::string_view today);

// {totalCost?, totalSellingPrice, stats} of an answer; `statuses` as in AccountListQuery.
void addFigures(nlohmann::json& answer, const store::AccountTotals& totals,
                const std::vector<std::string_view>& statuses, const Visibility& visibility);

}  // namespace lx::game_accounts
