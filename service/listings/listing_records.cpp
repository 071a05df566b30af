/*
 * Answers what state a listing is in and turns listings and stores into the JSON that is sent out.
 * The small predicates build on each other: withdrawn feeds liveOrPending and scheduledLater,
 * which together give listedNow. Store names and icons are gathered once into a map of facts by
 * store id, and the JSON functions look them up there for each listing. Summaries per account
 * depend on listings arriving newest first, because only the first one of each store is used.
 */
#include "listings/listing_records.h"

#include <set>

#include "common/money.h"
#include "common/utc_time.h"

namespace lx::listings {

namespace {

using nlohmann::json;

// Missing text and text that is not valid JSON both give null, as parsing runs without exceptions.
// Callers then test for an object, so one damaged column leaves out a field instead of failing the
// whole answer.
json parsedOrNull(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  auto value = json::parse(*text, nullptr, false);
  return value.is_discarded() ? json(nullptr) : value;
}

// Empty texts are left out of the answer, so a reader must treat an absent field as empty.
void putText(json& answer, const char* name, const std::string& value) {
  if (!value.empty()) answer[name] = value;
}

void putOptional(json& answer, const char* name, const std::optional<std::string>& value) {
  if (value) answer[name] = *value;
}

}  // namespace

bool withdrawn(const store::ListingRecord& listing) { return listing.withdrawnAt.has_value(); }

bool hasProduct(const store::ListingRecord& listing) { return !listing.externalId.empty(); }

// Works by exclusion: whatever is not withdrawn and not in one of the four ended states counts, so
// a newly added status is live until it is listed here.
bool liveOrPending(const store::ListingRecord& listing) {
  if (withdrawn(listing)) return false;
  for (const auto ended : {kPushFailed, kRejected, kDeleted, kOffShelf}) {
    if (listing.syncStatus == ended) return false;
  }
  return true;
}

// All three must hold: a planned time, no withdrawal, and a push still awaited. Once the push has
// begun, the old planned time no longer matters.
bool scheduledLater(const store::ListingRecord& listing, TimePoint now) {
  if (!listing.scheduledAt || withdrawn(listing) || listing.syncStatus != kAwaitingPush) {
    return false;
  }
  // A time that cannot be parsed, or one equal to `now`, is not later. The listing then counts as
  // listed now if it is live or pending.
  const auto at = parseUtc(*listing.scheduledAt);
  return at && *at > now;
}

bool listedNow(const store::ListingRecord& listing, TimePoint now) {
  return liveOrPending(listing) && !scheduledLater(listing, now);
}

// Joins the tenant's store records with their platforms, loading the platforms once into a map by
// code. Stores come back in the order of the record list, switched off or not; callers filter for
// themselves.
std::vector<TenantStore> tenantStores(store::Connection& connection, const std::string& tenantId) {
  std::map<std::string, store::Platform> platforms;
  for (auto& platform : store::listPlatforms(connection)) {
    // The code is copied first because the platform that holds it is moved into the map.
    auto code = platform.code;
    platforms.emplace(std::move(code), std::move(platform));
  }
  store::ChannelAccountFilter all;
  all.limit = 10000;
  std::vector<TenantStore> stores;
  for (auto& record : store::ChannelAccountStore(connection, tenantId).list(all)) {
    TenantStore store;
    if (const auto platform = platforms.find(record.channelCode); platform != platforms.end()) {
      store.platform = platform->second;
    } else {
      // A store whose platform is unknown is kept, with the channel code standing in for the name,
      // so its listings can still be shown and taken down.
      store.platform.code = store.platform.name = record.channelCode;
    }
    store.record = std::move(record);
    stores.push_back(std::move(store));
  }
  return stores;
}

std::map<std::string, StoreFacts> storeFacts(store::Connection& connection,
                                             const std::string& tenantId) {
  std::map<std::string, StoreFacts> facts;
  for (const auto& store : tenantStores(connection, tenantId)) {
    const auto& record = store.record;
    // Notes stand in for a store without a name; both may be empty, which addListingFields allows
    // for.
    facts.emplace(record.id,
                  StoreFacts{record.storeName.empty() ? record.notes : record.storeName,
                             store.platform.name, store.platform.iconUrl, record.accountType});
  }
  return facts;
}

// The fields in the first block are present in every answer; those after it appear only when they
// have a value.
json listingJson(const store::ListingRecord& listing, const StoreFacts& facts) {
  json answer = {{"id", listing.id},
                 {"storeId", listing.channelId},
                 {"channelId", listing.channelCode},
                 {"channelName", facts.platformName},
                 {"storeName", facts.storeName},
                 {"accountType", facts.accountType},
                 {"iconUrl", facts.iconUrl},
                 {"syncStatus", listing.syncStatus},
                 {"listingPrice", formatMoney(listing.listingPrice)},
                 {"createdAt", listing.createdAt}};
  putText(answer, "externalId", listing.externalId);
  putText(answer, "externalCode", listing.externalCode);
  putText(answer, "externalUrl", listing.externalUrl);
  putText(answer, "reviewResult", listing.reviewResult);
  putText(answer, "rejectReason", listing.rejectReason);
  // These test whether a value is set, not whether it is zero: 0 views are sent as 0, and unknown
  // views are left out.
  if (listing.platformPrice) answer["platformPrice"] = formatMoney(*listing.platformPrice);
  if (listing.platformViews) answer["platformViews"] = *listing.platformViews;
  if (listing.platformFavorites) answer["platformFavorites"] = *listing.platformFavorites;
  putOptional(answer, "submittedAt", listing.submittedAt);
  putOptional(answer, "listedAt", listing.listedAt);
  putOptional(answer, "renovatedAt", listing.renovatedAt);
  putOptional(answer, "lastSyncAt", listing.lastSyncAt);
  putOptional(answer, "withdrawnAt", listing.withdrawnAt);
  putOptional(answer, "scheduledAt", listing.scheduledAt);
  putText(answer, "withdrawReason", listing.withdrawReason);
  putText(answer, "relistError", listing.relistError);
  putText(answer, "pushError", listing.pushError);
  putText(answer, "syncError", listing.syncError);
  putText(answer, "delistError", listing.delistError);
  putOptional(answer, "delistFailedAt", listing.delistFailedAt);
  putText(answer, "platformMessage", listing.platformMessage);
  putText(answer, "publishStep", listing.publishStep);
  if (listing.platformCanAuth) answer["platformCanAuth"] = *listing.platformCanAuth;
  if (auto failure = parsedOrNull(listing.lastFailure); failure.is_object()) {
    answer["lastFailure"] = std::move(failure);
  }
  if (auto auth = parsedOrNull(listing.auth); auth.is_object()) {
    // These members stay on the server; the rest of the object goes out. The erasing works on the
    // parsed copy, so the stored record keeps them.
    auth.erase("ticket");
    auth.erase("startedAt");
    auth.erase("scanUrl");
    answer["auth"] = std::move(auth);
  }
  if (auto watch = parsedOrNull(listing.publishWatch); watch.is_object()) {
    watch.erase("until");
    answer["publishWatch"] = std::move(watch);
  }
  return answer;
}

namespace {

// Withdrawal comes first, then a failed take-down, and only then the sync status. A listing on
// sale whose take-down failed therefore reads 下架失败.
std::string stateText(const store::ListingRecord& listing) {
  if (withdrawn(listing)) return listing.relistError.empty() ? "已撤下" : "重新上架失败";
  if (!listing.delistError.empty()) return "下架失败";
  return listing.syncStatus;
}

std::string stateReason(const store::ListingRecord& listing) {
  // The first non-empty text wins, so a relist error hides an older push or sync error. An empty
  // result means there is no reason to show.
  for (const auto* reason : {&listing.relistError, &listing.delistError, &listing.pushError,
                             &listing.rejectReason, &listing.syncError}) {
    if (!reason->empty()) return *reason;
  }
  return {};
}

}  // namespace

// Adds the per-store summary to an account's JSON. The account must already carry `status` and
// `saleListingId`, since both are read here to decide which stores still need a take-down.
void addListingFields(json& account, const std::vector<store::ListingRecord>& listings,
                      const std::map<std::string, StoreFacts>& facts, TimePoint now) {
  json states = json::array();
  json on = json::array();
  json pending = json::array();
  json scheduledStores = json::array();
  std::optional<std::string> scheduledAt;
  std::set<std::string> seen;
  const bool selling = account.value("status", "") == "出售中";
  const auto saleListing = account.value("saleListingId", "");
  for (const auto& listing : listings) {
    if (!seen.insert(listing.channelId).second) continue;  // the store's newest listing only
    const auto found = facts.find(listing.channelId);
    const auto fact = found == facts.end() ? StoreFacts{} : found->second;
    // Platform and store name are joined with a dot; without a store name the platform stands
    // alone.
    const auto name =
        fact.storeName.empty() ? fact.platformName : fact.platformName + "·" + fact.storeName;
    json state = {
        {"channelId", listing.channelId},
        {"channelName", name},
        {"state", stateText(listing)},
        {"listingPrice", formatMoney(listing.listingPrice)},
        {"platformPrice",
         listing.platformPrice ? json(formatMoney(*listing.platformPrice)) : json(nullptr)}};
    if (const auto reason = stateReason(listing); !reason.empty()) state["reason"] = reason;
    states.push_back(std::move(state));
    if (liveOrPending(listing)) on.push_back(listing.channelId);
    if (scheduledLater(listing, now)) {
      scheduledStores.push_back(name);
      // Keeps the earliest planned time over all stores, so 18:00 and 20:00 on one day give 18:00
      // with both stores named. The texts are compared directly and need one sortable format.
      if (!scheduledAt || *listing.scheduledAt < *scheduledAt) scheduledAt = listing.scheduledAt;
    }
    // Once the account is being sold, each store other than the one of the sale still has to let
    // go of it. Withdrawn and rejected listings are left out.
    if (selling && listing.id != saleListing && !withdrawn(listing) &&
        listing.syncStatus != kRejected && listing.reviewResult != kRejected) {
      pending.push_back(listing.channelId);
    }
  }
  account["channelStates"] = std::move(states);
  account["listingChannelIds"] = std::move(on);
  account["pendingDelistChannelIds"] = std::move(pending);
  // Null rather than an empty object when nothing is planned, so the field is always there.
  account["scheduledListing"] =
      scheduledAt ? json{{"at", *scheduledAt}, {"stores", std::move(scheduledStores)}}
                  : json(nullptr);
}

// Order within each account is the order in which the listings were loaded, which reusableProduct
// and addListingFields depend on. Accounts without listings get no entry, so look-ups must allow
// for a miss.
std::map<std::string, std::vector<store::ListingRecord>> listingsByAccount(
    store::Connection& connection, const std::string& tenantId,
    const std::vector<std::string>& accountIds) {
  std::map<std::string, std::vector<store::ListingRecord>> byAccount;
  for (auto& listing : store::ListingStore(connection, tenantId).ofAccounts(accountIds)) {
    auto accountId = listing.accountId;
    byAccount[accountId].push_back(std::move(listing));
  }
  return byAccount;
}

json listingsJson(const std::vector<store::ListingRecord>& listings,
                  const std::map<std::string, StoreFacts>& facts) {
  json answer = json::array();
  for (const auto& listing : listings) {
    const auto found = facts.find(listing.channelId);
    // A listing whose store is not in `facts` is still returned, with empty names and icon.
    answer.push_back(listingJson(listing, found == facts.end() ? StoreFacts{} : found->second));
  }
  return answer;
}

}  // namespace lx::listings
