// A store listing as the workbench sees it, and the states that decide what may happen to it:
// whether it is withdrawn, still on its platform or on its way there, waiting for a scheduled
// push, or holding a product that can be taken down.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "store/channel_account_store.h"
#include "store/database.h"
#include "store/listing_store.h"
#include "store/platform_store.h"

namespace lx::listings {

// The platform states of a listing that the service itself writes.
inline constexpr std::string_view kAwaitingPush = "待推送";
inline constexpr std::string_view kPushFailed = "推送失败";
inline constexpr std::string_view kOnSale = "上架中";
inline constexpr std::string_view kInReview = "待审核";
inline constexpr std::string_view kUnpublished = "待发布";
inline constexpr std::string_view kRejected = "审核被拒";
inline constexpr std::string_view kOffShelf = "已下架";
inline constexpr std::string_view kDeleted = "已删除";
inline constexpr std::string_view kReviewPassed = "审核通过";

// `publishWatch` states.
inline constexpr std::string_view kWatching = "查询中";
inline constexpr std::string_view kWatchTimedOut = "查询超时";

bool withdrawn(const store::ListingRecord& listing);
bool hasProduct(const store::ListingRecord& listing);
// Not withdrawn and neither failed, rejected, deleted nor taken off: on the platform, in its
// hands, or still to be pushed.
bool liveOrPending(const store::ListingRecord& listing);
// A push scheduled for later than `now` that has not started.
bool scheduledLater(const store::ListingRecord& listing, TimePoint now);
// Live and not merely scheduled: what "already on sale there" counts.
bool listedNow(const store::ListingRecord& listing, TimePoint now);

// A store of the tenant with its platform (a platform the service no longer knows is named by
// its code).
struct TenantStore {
  store::ChannelAccountRecord record;
  store::Platform platform;
};

// Every store of the tenant, in the order they were added.
std::vector<TenantStore> tenantStores(store::Connection& connection, const std::string& tenantId);

// What the listing answers name of its store.
struct StoreFacts {
  std::string storeName;  // the store's name, else its notes
  std::string platformName;
  std::string iconUrl;
  std::string accountType;
};

// The tenant's stores by id, with their platforms' names and icons.
std::map<std::string, StoreFacts> storeFacts(store::Connection& connection,
                                             const std::string& tenantId);

// The listing record answered; the authorization's internal reference never leaves.
nlohmann::json listingJson(const store::ListingRecord& listing, const StoreFacts& facts);

// What an account answer shows of its listings (each store's newest one): `channelStates`
// (store id, "platform·store", state text, why, prices), `listingChannelIds` (stores it is on or
// on its way to), `scheduledListing` ({at, stores} of a push still to come) and
// `pendingDelistChannelIds` (while it is 出售中: stores whose listing still has to come down).
// `listings` newest first.
void addListingFields(nlohmann::json& account, const std::vector<store::ListingRecord>& listings,
                      const std::map<std::string, StoreFacts>& facts, TimePoint now);

// The listings of the accounts, by account, newest first.
std::map<std::string, std::vector<store::ListingRecord>> listingsByAccount(
    store::Connection& connection, const std::string& tenantId,
    const std::vector<std::string>& accountIds);

// The listings as an account's detail answers them.
nlohmann::json listingsJson(const std::vector<store::ListingRecord>& listings,
                            const std::map<std::string, StoreFacts>& facts);

}  // namespace lx::listings
