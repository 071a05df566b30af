// Store listings as kept: an account pushed to one of the tenant's stores, the platform's
// product behind it and what the platform last said of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/database.h"

namespace lx::store {

struct ListingRecord {
  std::string id;
  std::string tenantId;
  std::string accountId;
  std::string channelId;  // the store
  std::string channelCode;
  std::string externalId;
  std::string externalCode;
  std::string externalUrl;
  std::string syncStatus;
  std::string reviewResult;
  std::string rejectReason;
  std::int64_t listingPrice = 0;
  std::optional<std::int64_t> platformPrice;
  std::optional<std::int64_t> platformViews;
  std::optional<std::int64_t> platformFavorites;
  std::optional<std::string> submittedAt;
  std::optional<std::string> listedAt;
  std::optional<std::string> renovatedAt;
  std::optional<std::string> lastSyncAt;
  std::optional<std::string> withdrawnAt;
  std::string withdrawReason;
  std::string relistError;
  std::string pushError;
  std::string syncError;
  std::string delistError;
  std::optional<std::string> delistFailedAt;
  std::string platformMessage;
  std::optional<std::string> lastFailure;  // JSON
  std::optional<std::string> auth;         // JSON
  std::optional<bool> platformCanAuth;
  std::string publishStep;
  std::optional<std::string> publishWatch;  // JSON
  std::optional<std::string> watchNextAt;
  std::optional<std::string> scheduledAt;
  std::string relistMode;
  std::string createdAt;
  std::string updatedAt;
};

// A listing due for a look at its platform, across tenants.
struct WatchedListing {
  std::string tenantId;
  std::string id;
};

class ListingStore {
 public:
  ListingStore(Connection& connection, std::string tenantId)
      : connection_(connection), tenantId_(std::move(tenantId)) {}

  std::optional<ListingRecord> find(std::string_view id);
  // The listings of the accounts, newest first.
  std::vector<ListingRecord> ofAccounts(const std::vector<std::string>& accountIds);
  // The listings of one store.
  std::vector<ListingRecord> ofStore(std::string_view channelId);
  // Per platform code: how many accounts are approved there and not withdrawn.
  std::vector<std::pair<std::string, std::int64_t>> onlineCounts();
  void insert(const ListingRecord& record);
  void update(const ListingRecord& record);

 private:
  Connection& connection_;
  std::string tenantId_;
};

// Listings with a product on the platform, not withdrawn, not looked at since `before` (ISO
// text), across tenants, the longest unseen first.
std::vector<WatchedListing> unsyncedListings(Connection& connection, std::string_view before,
                                             std::int64_t limit);

// Listings whose watch is due at `now` (ISO text), oldest deadline first.
std::vector<WatchedListing> watchedListings(Connection& connection, std::string_view now,
                                            std::int64_t limit);

}  // namespace lx::store
