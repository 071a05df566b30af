#include "game_accounts/distribution_routes.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "common/utc_time.h"
#include "game_accounts/account.h"
#include "game_accounts/distribution.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "listings/distribution_plan.h"
#include "store/game_account_store.h"

namespace lx::game_accounts {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxAccounts = 500;
constexpr std::string_view kAccountMissing = "账号不存在";

// The tenant's stores offered for distribution, as the items of the store list.
json distributionStores(store::Connection& connection, const std::string& tenantId) {
  json items = json::array();
  for (const auto& store : listings::distributionStores(connection, tenantId)) {
    const auto& record = store.record;
    items.push_back({{"id", record.id},
                     {"storeName", record.storeName},
                     {"notes", record.notes},
                     {"channelName", store.platform.name},
                     {"channelCode", record.channelCode},
                     {"externalUserId", record.externalUserId},
                     {"iconUrl", store.platform.iconUrl},
                     {"accountType", record.accountType},
                     {"connectionStatus", record.connectionStatus}});
  }
  return items;
}

std::vector<std::string> uniqueInOrder(const std::vector<std::string>& values) {
  std::vector<std::string> unique;
  std::set<std::string> seen;
  for (const auto& value : values) {
    if (seen.insert(value).second) unique.push_back(value);
  }
  return unique;
}

// `accountIds`: a non-empty list of texts, each taken once, in the order sent.
std::vector<std::string> accountIdsOf(const http::JsonBody& body) {
  const auto ids = body.texts("accountIds");
  if (!ids || ids->empty()) throw http::ApiError::validation("请选择账号");
  auto unique = uniqueInOrder(*ids);
  if (unique.size() > kMaxAccounts) {
    throw http::ApiError::validation("一次最多处理 " + std::to_string(kMaxAccounts) + " 个账号");
  }
  return unique;
}

// The accounts of the ids inside the tenant, in the order asked; an id of another tenant is
// missing like an unknown one.
struct Resolved {
  std::vector<GameAccount> accounts;
  std::vector<std::string> missing;
};

Resolved resolve(store::Connection& connection, const std::string& tenantId,
                 const std::vector<std::string>& ids) {
  store::AccountFilter filter;
  filter.ids = ids;
  std::map<std::string, GameAccount> byId;
  for (auto& account : store::GameAccountStore(connection, tenantId)
                           .list(filter, {"id", store::SortDirection::Ascending}, nullptr)) {
    auto id = account.id;
    byId.emplace(std::move(id), std::move(account));
  }
  Resolved resolved;
  for (const auto& id : ids) {
    const auto found = byId.find(id);
    if (found == byId.end()) {
      resolved.missing.push_back(id);
    } else {
      resolved.accounts.push_back(found->second);
    }
  }
  return resolved;
}

// The accounts named by the body's `accountIds`, resolved inside the tenant.
Resolved requestedAccounts(const http::JsonBody& body, store::Connection& connection,
                           const std::string& tenantId) {
  return resolve(connection, tenantId, accountIdsOf(body));
}

// GET /game-accounts/distribute: the stores to distribute to and the least lead time of a
// scheduled push. Also feeds the store pickers of selling and revoking a sale.
http::Reply storeList(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::requireAny(request, {"account.listing-create", "account.sell", "account.sales-revoke"});
  auto connection = services.database.connect();
  return http::Reply::json({{"items", distributionStores(*connection, access.tenant->id)},
                            {"scheduleMinLeadMinutes", kScheduleMinLeadMinutes}});
}

// POST /game-accounts/distribute-check {accountIds}: per store what is already listed or
// scheduled and what data is missing; every account that cannot be pushed at all in
// `failures`.
http::Reply distributeCheck(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "account.listing-create");
  auto connection = services.database.connect();
  const auto resolved =
      requestedAccounts(http::JsonBody(request.json()), *connection, access.tenant->id);
  json failures = json::array();
  std::set<std::string> pushable;
  for (const auto& account : resolved.accounts) {
    if (const auto reason = disqualification(account, Distribution::List)) {
      failures.push_back(
          {{"accountId", account.id}, {"number", account.number}, {"reason", *reason}});
    } else {
      pushable.insert(account.id);
    }
  }
  for (const auto& id : resolved.missing) {
    failures.push_back(
        {{"accountId", id}, {"number", ""}, {"reason", std::string(kAccountMissing)}});
  }
  const auto stores = listings::distributionStores(*connection, access.tenant->id);
  return http::Reply::json(
      {{"items", listings::checkItems(*connection, access.tenant->id, resolved.accounts, pushable,
                                      stores, services.clock())},
       {"failures", std::move(failures)}});
}

// POST /game-accounts/delist-preview {accountIds}: how many of the accounts have something to
// take down, and per store the listings that would be taken down.
http::Reply delistPreview(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "account.listing-withdraw");
  auto connection = services.database.connect();
  const auto resolved =
      requestedAccounts(http::JsonBody(request.json()), *connection, access.tenant->id);
  if (!resolved.missing.empty()) throw http::ApiError::notFound(std::string(kAccountMissing));
  return http::Reply::json(
      listings::delistPreview(*connection, access.tenant->id, resolved.accounts));
}

// Checks the members of a push (the stores, the scheduled time, the per-store modes) and
// answers the chosen stores, each taken once.
listings::PushChoice pushChoice(const http::JsonBody& body, std::size_t accountCount,
                                TimePoint now) {
  const auto sent = body.texts("storeIds");
  if (!sent || sent->empty()) throw http::ApiError::validation("请选择店铺");
  listings::PushChoice push;
  push.storeIds = uniqueInOrder(*sent);
  const auto& storeIds = push.storeIds;
  if (const auto scheduledAt = body.text("scheduledAt"); scheduledAt && !scheduledAt->empty()) {
    const auto at = parseUtc(*scheduledAt);
    if (!at) throw http::ApiError::validation("请选择预约时间");
    if (const auto refusal = scheduleRefusal(*at, now, kScheduleMinLeadMinutes)) {
      throw http::ApiError::validation(*refusal);
    }
    push.scheduledAt = at;
  }
  if (const auto* modes = body.member("relistModes")) {
    if (!modes->is_object()) http::throwMalformedMember("relistModes");
    if (accountCount != 1) throw http::ApiError::validation("只有单个账号可以选择上架方式");
    for (const auto& [storeId, mode] : modes->items()) {
      if (!mode.is_string() || (mode != "original" && mode != "new")) {
        throw http::ApiError::validation("上架方式只能是原商品或新建商品");
      }
      if (std::find(storeIds.begin(), storeIds.end(), storeId) == storeIds.end()) {
        throw http::ApiError::validation("上架方式的店铺不在所选店铺中");
      }
      push.relistModes[storeId] = mode.get<std::string>();
    }
  }
  return push;
}

// Every chosen store must be one of the tenant's stores offered for distribution.
void checkStores(const std::vector<std::string>& storeIds, const json& stores) {
  std::set<std::string> known;
  for (const auto& store : stores) known.insert(store.value("id", ""));
  for (const auto& id : storeIds) {
    if (known.count(id) == 0) throw http::ApiError::validation("店铺不存在");
  }
}

// POST /game-accounts/distribute {action, accountIds, storeIds?, scheduledAt?, relistModes?}:
// tasks for the accounts that qualify; one failure per account that does not, or that has
// nothing to act on. One bad account never fails the whole request.
http::Reply distribute(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::requireAny(request, {"account.listing-create", "account.listing-withdraw"});
  const http::JsonBody body(request.json());
  const auto action = body.text("action");
  if (!action || action->empty()) throw http::ApiError::validation("请选择分发操作");
  const auto operation = findDistribution(*action);
  if (!operation) throw http::ApiError::validation("不支持该分发操作");
  auth::require(request, operation->permission);
  const auto ids = accountIdsOf(body);

  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  listings::PushChoice push;
  if (operation->kind == Distribution::List) {
    push = pushChoice(body, ids.size(), services.clock());
    checkStores(push.storeIds, distributionStores(*connection, access.tenant->id));
  }

  const auto resolved = resolve(*connection, access.tenant->id, ids);
  json failures = json::array();
  const auto fail = [&](const std::string& number, std::string_view reason) {
    failures.push_back({{"number", number}, {"reason", std::string(reason)}, {"partial", false}});
  };
  std::vector<GameAccount> qualifying;
  std::map<std::string, std::string> refused;  // account id -> why it does not qualify
  for (const auto& account : resolved.accounts) {
    if (const auto reason = disqualification(account, operation->kind)) {
      refused.emplace(account.id, *reason);
    } else {
      qualifying.push_back(account);
    }
  }
  auto outcome = listings::distribute(*connection, access.tenant->id, *operation, qualifying, push,
                                      access.user.username, services.taskRunners, services.clock());
  transaction.commit();
  // In the order the accounts were asked for, the unknown ones last.
  std::map<std::string, std::vector<json>> acted;
  for (auto& failure : outcome.failures) {
    acted[failure.value("number", "")].push_back(std::move(failure));
  }
  for (const auto& account : resolved.accounts) {
    if (const auto reason = refused.find(account.id); reason != refused.end()) {
      fail(account.number, reason->second);
    }
    for (auto& failure : acted[account.number]) failures.push_back(std::move(failure));
  }
  for (std::size_t i = 0; i < resolved.missing.size(); ++i) fail("", kAccountMissing);
  // One element with the items made over every store, or none when nothing was made.
  json tasks = json::array();
  if (outcome.total > 0) tasks.push_back({{"total", outcome.total}});
  return http::Reply::json({{"failures", std::move(failures)}, {"tasks", std::move(tasks)}});
}

}  // namespace

void registerDistributionRoutes(http::Router& router, Services& services) {
  router.get("/api/v1/game-accounts/distribute", withServices(services, storeList));
  router.post("/api/v1/game-accounts/distribute-check", withServices(services, distributeCheck));
  router.post("/api/v1/game-accounts/delist-preview", withServices(services, delistPreview));
  router.post("/api/v1/game-accounts/distribute", withServices(services, distribute));
}

}  // namespace lx::game_accounts
