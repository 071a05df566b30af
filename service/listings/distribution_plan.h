// What a distribution does to listings and tasks: the check of what each store still needs,
// the take-down preview, and carrying out the four operations — new listings and a 上架 task
// (now or at a scheduled time), or a 下架, 翻新 or 同步 task over the listings with a product.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/clock.h"
#include "game_accounts/account.h"
#include "game_accounts/distribution.h"
#include "listings/listing_records.h"
#include "platform_tasks/task_engine.h"
#include "store/database.h"

namespace lx::listings {

// A store offered for distribution, with its platform.
using DistributionStore = TenantStore;

// The enabled stores of enabled platforms, in the order they were added.
std::vector<DistributionStore> distributionStores(store::Connection& connection,
                                                  const std::string& tenantId);

// The check's `items`: per store how many of the accounts are listed or scheduled there, what
// data the ones that may be pushed (`pushable`, by id) miss, and whether an earlier product can
// be reused.
nlohmann::json checkItems(store::Connection& connection, const std::string& tenantId,
                          const std::vector<game_accounts::GameAccount>& accounts,
                          const std::set<std::string>& pushable,
                          const std::vector<DistributionStore>& stores, TimePoint now);

// The preview: how many accounts have something to take down, and per store the listings.
nlohmann::json delistPreview(store::Connection& connection, const std::string& tenantId,
                             const std::vector<game_accounts::GameAccount>& accounts);

struct PushChoice {
  std::vector<std::string> storeIds;
  std::optional<TimePoint> scheduledAt;
  std::map<std::string, std::string> relistModes;  // store id -> "original" or "new"
};

struct DistributionOutcome {
  nlohmann::json failures = nlohmann::json::array();  // [{number, reason, partial}]
  std::int64_t total = 0;                             // task items made
};

// Carries the operation out for the qualifying accounts in the caller's transaction.
DistributionOutcome distribute(store::Connection& connection, const std::string& tenantId,
                               const game_accounts::DistributionOperation& operation,
                               const std::vector<game_accounts::GameAccount>& accounts,
                               const PushChoice& push, const std::string& createdBy,
                               const platform_tasks::TaskRunners& runners, TimePoint now);

// What a listing lacks for a push to the store, as problem fields [{label, hint, store}].
nlohmann::json missingFields(const game_accounts::GameAccount& account,
                             const store::ChannelAccountRecord& store);

}  // namespace lx::listings
