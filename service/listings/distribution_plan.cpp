/*
 * Plans and carries out distribution of game accounts to a tenant's stores: pushes, take-downs,
 * renovations and status queries. `distribute` sends a push through the stores on offer and the
 * other operations through the existing listings; both paths change listing records and feed one
 * TaskBuilder, whose task is written at the end if it holds items. Listings are loaded once per
 * operation, grouped by account, and the decisions are made on that snapshot. Accounts that cannot
 * be served are gathered as failures and do not stop the others. The check and the take-down
 * preview apply the same listing rules but write nothing.
 */
#include "listings/distribution_plan.h"

#include <algorithm>
#include <set>

#include "channel_accounts/distribution.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "listings/listing_accounts.h"
#include "listings/listing_records.h"
#include "platform_settings/platform_settings.h"
#include "store/listing_store.h"

namespace lx::listings {

namespace {

using game_accounts::Distribution;
using game_accounts::GameAccount;
using nlohmann::json;
using platform_tasks::TaskType;

constexpr std::string_view kNoEarlierProduct = "无原商品";
constexpr std::string_view kSeveralAccounts = "多个账号";

// The listings of the accounts, by account.
std::map<std::string, std::vector<store::ListingRecord>> accountListings(
    store::Connection& connection, const std::string& tenantId,
    const std::vector<GameAccount>& accounts) {
  std::vector<std::string> ids;
  ids.reserve(accounts.size());
  for (const auto& account : accounts) ids.push_back(account.id);
  return listingsByAccount(connection, tenantId, ids);
}

// Gives a reference into the map, or to one shared empty list for an account without listings, so
// callers can loop without a null check. The map must outlive the reference.
const std::vector<store::ListingRecord>& listingsOf(
    const std::map<std::string, std::vector<store::ListingRecord>>& byAccount,
    const std::string& accountId) {
  static const std::vector<store::ListingRecord> kNone;
  const auto found = byAccount.find(accountId);
  return found == byAccount.end() ? kNone : found->second;
}

// An earlier product of the account in the store that can be put on sale again: taken off, not
// deleted. Newest first.
const store::ListingRecord* reusableProduct(const std::vector<store::ListingRecord>& listings,
                                            const std::string& storeId) {
  // The first match is returned, so getting the newest depends on the order in which the listings
  // were loaded. The pointer leads into `listings` and is valid only while that vector is
  // unchanged.
  for (const auto& listing : listings) {
    // A listing that is not live or pending is either withdrawn or in an ended state. A withdrawn
    // one that was on sale therefore qualifies, and so does one taken off the shelf, while one
    // without a platform product never does.
    if (listing.channelId != storeId || !hasProduct(listing) || liveOrPending(listing)) continue;
    if (listing.syncStatus == kDeleted) continue;
    return &listing;
  }
  return nullptr;
}

// True when the store already has a listing of the account that is live or on its way; a push
// there would double it.
bool activeIn(const std::vector<store::ListingRecord>& listings, const std::string& storeId) {
  return std::any_of(listings.begin(), listings.end(), [&](const auto& listing) {
    return listing.channelId == storeId && liveOrPending(listing);
  });
}

// The name shown in failure messages: the store's own name, else its notes, else the platform's
// name.
std::string storeLabel(const DistributionStore& store) {
  if (!store.record.storeName.empty()) return store.record.storeName;
  if (!store.record.notes.empty()) return store.record.notes;
  return store.platform.name;
}

// `ofStore` marks data that the store can supply in place of the account.
json field(std::string_view label, std::string_view hint, bool ofStore) {
  return {{"label", label}, {"hint", hint}, {"store", ofStore}};
}

// Items of a task, gathered per store in the order the stores first come.
class TaskBuilder {
 public:
  TaskBuilder(TaskType type, std::string createdBy) {
    task_.type = type;
    task_.createdBy = std::move(createdBy);
  }

  // Finds the store's part of the task or opens it at the end, so parts keep the order of first
  // use. With items for stores A, B, A the task gets two parts, A with two items and B with one.
  void add(const store::ChannelAccountRecord& store, const std::string& platformName,
           platform_tasks::NewTaskItem item) {
    auto found = std::find_if(task_.stores.begin(), task_.stores.end(),
                              [&](const auto& part) { return part.channelId == store.id; });
    if (found == task_.stores.end()) {
      platform_tasks::NewStoreTask part;
      part.channelId = store.id;
      part.channelCode = store.channelCode;
      part.channelName = platformName;
      // The delay is read from the store's settings once, when its part is opened, and only for a
      // push; the other task types keep the default.
      if (task_.type == TaskType::List) {
        part.delay = std::chrono::minutes(
            channel_accounts::readDistribution(store.distribution).listDelayMinutes);
      }
      task_.stores.push_back(std::move(part));
      // push_back may have moved the elements, so the iterator is taken again.
      found = std::prev(task_.stores.end());
    }
    found->items.push_back(std::move(item));
    ++total_;
  }

  void schedule(std::optional<TimePoint> at) { task_.scheduledAt = at; }
  std::int64_t total() const { return total_; }

  // Without items no task is written, so a run in which every account failed leaves no empty task
  // behind.
  void create(store::Connection& connection, const std::string& tenantId, TimePoint now) const {
    if (total_ > 0) platform_tasks::createTask(connection, tenantId, task_, now);
  }

 private:
  platform_tasks::NewTask task_;
  std::int64_t total_ = 0;
};

// `partial` tells that the account is missing from some of the chosen stores but present in, or on
// its way to, at least one other.
void fail(json& failures, const GameAccount& account, const std::string& reason, bool partial) {
  failures.push_back({{"number", account.number}, {"reason", reason}, {"partial", partial}});
}

// A platform's store of the tenant, by id, when it is offered for distribution.
std::map<std::string, const DistributionStore*> byId(const std::vector<DistributionStore>& stores) {
  // The map holds pointers into `stores`, so that vector must outlive it and must not grow
  // meanwhile.
  std::map<std::string, const DistributionStore*> found;
  for (const auto& store : stores) found.emplace(store.record.id, &store);
  return found;
}

// The stores of the tenant by id, offered or not (a take-down reaches switched-off stores too).
std::map<std::string, DistributionStore> everyStore(store::Connection& connection,
                                                    const std::string& tenantId) {
  std::map<std::string, DistributionStore> stores;
  for (auto& store : tenantStores(connection, tenantId)) {
    // The id is copied before the store, with its own id inside, is moved into the map.
    auto id = store.record.id;
    stores.emplace(std::move(id), std::move(store));
  }
  return stores;
}

// Tries each account with each chosen store. A pair ends as a new listing with a task item
// (`made`), as already there (`skipped`), or as a store whose data is incomplete (`lacking`). The
// three results then decide the account's status and its failure entry.
void pushListings(store::Connection& connection, const std::string& tenantId,
                  const std::vector<GameAccount>& accounts, const PushChoice& push,
                  const std::vector<DistributionStore>& offered, TaskBuilder& task,
                  DistributionOutcome& outcome, TimePoint now) {
  const auto stores = byId(offered);
  const auto byAccount = accountListings(connection, tenantId, accounts);
  store::ListingStore listings(connection, tenantId);
  const auto at = formatUtc(now);
  task.schedule(push.scheduledAt);
  for (const auto& account : accounts) {
    const auto& earlier = listingsOf(byAccount, account.id);
    std::vector<std::string> lacking;
    std::int64_t made = 0;
    std::int64_t skipped = 0;
    for (const auto& storeId : push.storeIds) {
      const auto found = stores.find(storeId);
      // A chosen store that is not on offer counts neither as made nor as skipped. If that holds
      // for every chosen store, the account is reported as having no store to go to.
      if (found == stores.end()) continue;
      const auto& store = *found->second;
      if (activeIn(earlier, storeId)) {
        ++skipped;
        continue;
      }
      // Incomplete data rules out this store only; the account still goes to the others.
      if (!missingFields(account, store.record).empty()) {
        lacking.push_back(storeLabel(store));
        continue;
      }
      store::ListingRecord listing;
      listing.id = newId(now);
      listing.tenantId = tenantId;
      listing.accountId = account.id;
      listing.channelId = store.record.id;
      listing.channelCode = store.record.channelCode;
      listing.syncStatus = std::string(kAwaitingPush);
      // missingFields has already turned away an account without a positive price, so the fallback
      // of 0 is not reached here.
      listing.listingPrice = channel_accounts::storeQuote(
          account.sellingPrice.value_or(0),
          channel_accounts::readDistribution(store.record.distribution));
      if (push.scheduledAt) listing.scheduledAt = formatUtc(*push.scheduledAt);
      platform_tasks::NewTaskItem item;
      item.accountId = account.id;
      item.listingId = listing.id;
      // Without an explicit mode, a single account reuses its earlier product, while a batch gets
      // new products. An entry for the store overrides this either way.
      const auto mode = push.relistModes.find(storeId);
      const bool wantsOriginal =
          mode == push.relistModes.end() ? accounts.size() == 1 : mode->second == "original";
      // Asking for the original is not enough: with no reusable product the push goes out as a new
      // one.
      if (const auto* reusable = reusableProduct(earlier, storeId); reusable && wantsOriginal) {
        listing.relistMode = "original";
        item.relist = true;
        // The item names the earlier listing by its id; the new listing record is still created
        // and has its own id.
        item.work = {{"reuse", reusable->id}};
      } else {
        listing.relistMode = "new";
      }
      listing.createdAt = listing.updatedAt = at;
      listings.insert(listing);
      task.add(store.record, store.platform.name, std::move(item));
      ++made;
    }
    // A scheduled push leaves the account's status alone, since nothing starts yet. An immediate
    // one marks the account as listed as soon as one store takes it.
    if (made > 0 && !push.scheduledAt) {
      markAccountListed(connection, tenantId, account.id, "上架", now);
    }
    std::string lackingText;
    for (const auto& name : lacking) lackingText += (lackingText.empty() ? "" : "、") + name;
    // With three stores of which one was made, one skipped and one lacks data, the entry names the
    // third and is partial, because 1 + 1 > 0. If only the lacking store had been chosen, 0 + 0
    // gives a full failure. An account already present in all chosen stores gets no entry.
    if (!lacking.empty()) {
      fail(outcome.failures, account, lackingText + "资料不全，未上架", made + skipped > 0);
    } else if (made == 0 && skipped == 0) {
      fail(outcome.failures, account, "没有可上架的店铺", false);
    }
  }
}

// The listings a take-down, renovation or query acts on.
bool actsOn(Distribution kind, const store::ListingRecord& listing) {
  // Each operation has its own test. A take-down also takes pushes that have not gone out yet, a
  // renovation needs a product now on sale, and a query takes any product not withdrawn, so
  // rejected or off-shelf ones can still be refreshed. A push makes its own listings and matches
  // nothing here.
  switch (kind) {
    case Distribution::Delist:
      return liveOrPending(listing);
    case Distribution::Renovate:
      return liveOrPending(listing) && hasProduct(listing) && listing.syncStatus == kOnSale;
    case Distribution::Sync:
      return !withdrawn(listing) && hasProduct(listing);
    case Distribution::List:
      break;
  }
  return false;
}

TaskType taskTypeOf(Distribution kind) {
  switch (kind) {
    case Distribution::Delist:
      return TaskType::Withdraw;
    case Distribution::Renovate:
      return TaskType::Renovate;
    case Distribution::Sync:
      return TaskType::Sync;
    case Distribution::List:
      break;
  }
  return TaskType::List;
}

// A listing queried within the sync interval is not queried again yet.
bool syncedRecently(const store::ListingRecord& listing, std::int64_t minutes, TimePoint now) {
  // A listing never queried, or with a time that cannot be parsed, does not count as recent and is
  // queried.
  if (!listing.lastSyncAt) return false;
  const auto at = parseUtc(*listing.lastSyncAt);
  // With an interval of 10 minutes and a last query at 12:00, a request at 12:09 is held back,
  // since 12:10 > 12:09; at 12:10 it goes through.
  return at && *at + std::chrono::minutes(minutes) > now;
}

// Walks the existing listings of each account and turns the matching ones into task items. Two
// cases make no item: a take-down of a listing without a product is settled here, and a query too
// soon after the last one is only counted.
void actOnListings(store::Connection& connection, const std::string& tenantId,
                   const game_accounts::DistributionOperation& operation,
                   const std::vector<GameAccount>& accounts, TaskBuilder& task,
                   DistributionOutcome& outcome, const platform_tasks::TaskRunners& runners,
                   TimePoint now) {
  const auto stores = everyStore(connection, tenantId);
  const auto byAccount = accountListings(connection, tenantId, accounts);
  store::ListingStore listings(connection, tenantId);
  // The interval matters to queries only, so the setting is not read for the other operations.
  const auto syncMinutes =
      operation.kind == Distribution::Sync ? platform_settings::syncIntervalMinutes(connection) : 0;
  for (const auto& account : accounts) {
    std::int64_t made = 0;
    std::int64_t withdrawnNow = 0;
    std::int64_t throttled = 0;
    // Taken by value because the take-down branch edits the listing, while the loaded map stays as
    // it was.
    for (auto listing : listingsOf(byAccount, account.id)) {
      if (!actsOn(operation.kind, listing)) continue;
      const auto store = stores.find(listing.channelId);
      if (store == stores.end()) continue;
      if (operation.kind == Distribution::Delist && !hasProduct(listing)) {
        // Nothing on the platform: taken back at once, with the push that was still to come.
        listing.withdrawnAt = formatUtc(now);
        listing.withdrawReason = "自动下架";
        // The planned time goes too, so the record no longer announces a push that will not
        // happen.
        listing.scheduledAt.reset();
        listing.updatedAt = formatUtc(now);
        listings.update(listing);
        // The queued item must be cancelled along with the record, or the push could still go out
        // for a listing already withdrawn.
        platform_tasks::cancelListingItems(connection, tenantId, listing.id, "已下架，不再推送",
                                           runners, now);
        ++withdrawnNow;
        continue;
      }
      if (operation.kind == Distribution::Sync && syncedRecently(listing, syncMinutes, now)) {
        ++throttled;
        continue;
      }
      platform_tasks::NewTaskItem item;
      item.accountId = account.id;
      item.listingId = listing.id;
      if (operation.kind == Distribution::Delist) item.reason = "自动下架";
      task.add(store->second.record, store->second.platform.name, std::move(item));
      ++made;
    }
    // With no items made, no task will follow to change this account's listings, so its status is
    // settled now. settleAccount loads the listings again and so sees the withdrawals saved above.
    if (operation.kind == Distribution::Delist && made == 0) {
      settleAccount(connection, tenantId, account.id, "下架", now);
    }
    // One listing acted on is enough for the account to count as served, even if others were held
    // back.
    if (made > 0 || withdrawnNow > 0) continue;
    // The wait message appears only when the interval was the obstacle; otherwise the operation's
    // own text says there was nothing to do.
    if (throttled > 0) {
      fail(outcome.failures, account, std::to_string(syncMinutes) + " 分钟内已同步过，请稍后再试",
           false);
    } else {
      fail(outcome.failures, account, std::string(operation.nothingToDo), false);
    }
  }
}

}  // namespace

std::vector<DistributionStore> distributionStores(store::Connection& connection,
                                                  const std::string& tenantId) {
  auto stores = tenantStores(connection, tenantId);
  // Both switches must be on: a disabled platform hides all its stores, and a disabled store is
  // hidden even on an enabled platform.
  std::erase_if(stores, [](const DistributionStore& store) {
    return !store.record.enabled || !store.platform.enabled;
  });
  return stores;
}

// An empty array means the push can go ahead; pushListings and checkItems both rely on that. The
// first three entries can be cured only on the account.
json missingFields(const GameAccount& account, const store::ChannelAccountRecord& store) {
  json fields = json::array();
  if (account.loginAccount.empty()) {
    fields.push_back(field("游戏账号", "平台上号需要游戏账号", false));
  }
  if (!account.passwordSealed) {
    fields.push_back(field("游戏密码", "平台上号需要游戏密码", false));
  }
  // No price, zero and negative prices all count as missing, because the store's quote is computed
  // from this value.
  if (!account.sellingPrice || *account.sellingPrice <= 0) {
    fields.push_back(field("账号报价", "店铺报价按账号报价计算", false));
  }
  // Either phone number will do, so this is missing only when the account and the store both lack
  // one.
  if (account.sellerPhone.empty() && store.sellerPhone.empty()) {
    fields.push_back(field("联系手机号", "发布商品必填，账号资料填了卖家手机时以账号为准", true));
  }
  return fields;
}

// Builds one item per store, in the order given, by looking at all accounts for each. It uses the
// same tests as the push, so the problems shown match what the push would refuse.
json checkItems(store::Connection& connection, const std::string& tenantId,
                const std::vector<GameAccount>& accounts, const std::set<std::string>& pushable,
                const std::vector<DistributionStore>& stores, TimePoint now) {
  const auto byAccount = accountListings(connection, tenantId, accounts);
  json items = json::array();
  for (const auto& store : stores) {
    std::int64_t listed = 0;
    std::int64_t scheduled = 0;
    std::optional<std::string> scheduledAt;
    json problems = json::array();
    for (const auto& account : accounts) {
      // Flags rather than counters, so several listings of one account in one store add at most 1
      // to each total.
      bool isListed = false;
      bool isScheduled = false;
      for (const auto& listing : listingsOf(byAccount, account.id)) {
        if (listing.channelId != store.record.id) continue;
        if (scheduledLater(listing, now)) {
          isScheduled = true;
          // scheduledLater has made sure the time is set. The earliest is found by comparing the
          // texts, which works only while the times share one sortable format.
          if (!scheduledAt || *listing.scheduledAt < *scheduledAt) {
            scheduledAt = listing.scheduledAt;
          }
        } else if (listedNow(listing, now)) {
          isListed = true;
        }
      }
      listed += isListed ? 1 : 0;
      scheduled += isScheduled ? 1 : 0;
      // Missing data is reported only where a push could follow: not for an account already there
      // or waiting, nor for one outside `pushable`.
      if (isListed || isScheduled || !pushable.contains(account.id)) continue;
      if (auto fields = missingFields(account, store.record); !fields.empty()) {
        problems.push_back({{"accountId", account.id},
                            {"number", account.number},
                            {"reason", "资料不全"},
                            {"fields", std::move(fields)}});
      }
    }
    json item = {{"storeId", store.record.id},
                 {"listed", listed},
                 {"scheduled", scheduled},
                 {"problems", std::move(problems)}};
    if (scheduledAt) item["scheduledAt"] = *scheduledAt;
    // Reuse is offered only for exactly one account; this test also keeps accounts.front() below
    // from being called on an empty list.
    if (accounts.size() != 1) {
      item["original"] = {{"reason", kSeveralAccounts}};
    } else if (const auto* reusable =
                   reusableProduct(listingsOf(byAccount, accounts.front().id), store.record.id)) {
      // The product's code is shown if there is one, else its id, which hasProduct guarantees to
      // be non-empty.
      item["original"] = {
          {"code", reusable->externalCode.empty() ? reusable->externalId : reusable->externalCode}};
    } else {
      item["original"] = {{"reason", kNoEarlierProduct}};
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Groups the listings that a take-down would act on by store, using the same liveOrPending test as
// the operation.
json delistPreview(store::Connection& connection, const std::string& tenantId,
                   const std::vector<GameAccount>& accounts) {
  const auto stores = everyStore(connection, tenantId);
  const auto byAccount = accountListings(connection, tenantId, accounts);
  // `rows` is sorted by store id, so `order` remembers in which order the stores first came up.
  std::vector<std::string> order;
  std::map<std::string, json> rows;
  std::set<std::string> accountsWithListings;
  for (const auto& account : accounts) {
    for (const auto& listing : listingsOf(byAccount, account.id)) {
      if (!liveOrPending(listing)) continue;
      const auto store = stores.find(listing.channelId);
      if (store == stores.end()) continue;
      // A set, so an account listed in three stores counts once. It is filled after both skips, so
      // accounts with nothing to take down stay out.
      accountsWithListings.insert(account.id);
      auto row = rows.find(listing.channelId);
      if (row == rows.end()) {
        const auto& record = store->second.record;
        order.push_back(record.id);
        row = rows.emplace(record.id, json{{"storeId", record.id},
                                           {"storeName", record.storeName},
                                           {"notes", record.notes},
                                           {"channelName", store->second.platform.name},
                                           {"channelCode", record.channelCode},
                                           {"externalUserId", record.externalUserId},
                                           {"iconUrl", store->second.platform.iconUrl},
                                           {"accountType", record.accountType},
                                           {"listings", json::array()}})
                  .first;
      }
      json entry = {{"number", account.number}, {"syncStatus", listing.syncStatus}};
      // An entry without these ids is a push that has no product yet; the take-down withdraws it
      // directly, without a task item.
      if (hasProduct(listing)) {
        entry["externalId"] = listing.externalId;
        entry["externalCode"] = listing.externalCode;
      }
      row->second["listings"].push_back(std::move(entry));
    }
  }
  json items = json::array();
  for (const auto& id : order) items.push_back(std::move(rows.at(id)));
  return {{"accounts", accountsWithListings.size()}, {"items", std::move(items)}};
}

// Failures come back next to the total and do not undo the work done for other accounts. An
// exception passes to the caller, whose transaction covers the listings and the task alike.
DistributionOutcome distribute(store::Connection& connection, const std::string& tenantId,
                               const game_accounts::DistributionOperation& operation,
                               const std::vector<GameAccount>& accounts, const PushChoice& push,
                               const std::string& createdBy,
                               const platform_tasks::TaskRunners& runners, TimePoint now) {
  DistributionOutcome outcome;
  TaskBuilder task(taskTypeOf(operation.kind), createdBy);
  if (operation.kind == Distribution::List) {
    pushListings(connection, tenantId, accounts, push, distributionStores(connection, tenantId),
                 task, outcome, now);
  } else {
    actOnListings(connection, tenantId, operation, accounts, task, outcome, runners, now);
  }
  // The task comes last, when all its items are known and the listings they refer to have been
  // written.
  task.create(connection, tenantId, now);
  outcome.total = task.total();
  return outcome;
}

}  // namespace lx::listings
