/*
 * Reads and writes account listings, mapping each row to a ListingRecord by column position. The
 * ListingStore methods work within the one tenant given at construction and put its id into their
 * SQL. The two free functions at the end scan across tenants and return only tenant and listing
 * ids, enough to build a store for that tenant and load the full record. Timestamps are compared
 * and sorted as text, so they must share one format that sorts by time.
 */
#include "store/listing_store.h"

#include "store/sql_text.h"

namespace lx::store {

namespace {

// The order is a contract with readRecord, which reads positions 0 to 36. A column put in the
// middle shifts all later indexes, so add new ones after updated_at. The text ends with the table
// name, so callers append their WHERE with a leading space.
constexpr std::string_view kColumns =
    "SELECT id, tenant_id, account_id, channel_id, channel_code, external_id, external_code, "
    "external_url, sync_status, review_result, reject_reason, listing_price, platform_price, "
    "platform_views, platform_favorites, submitted_at, listed_at, renovated_at, last_sync_at, "
    "withdrawn_at, withdraw_reason, relist_error, push_error, sync_error, delist_error, "
    "delist_failed_at, platform_message, last_failure, auth, platform_can_auth, publish_step, "
    "publish_watch, watch_next_at, scheduled_at, relist_mode, created_at, updated_at FROM "
    "account_listings";

ListingRecord readRecord(const Row& row) {
  ListingRecord r;
  r.id = row.text(0);
  r.tenantId = row.text(1);
  r.accountId = row.text(2);
  r.channelId = row.text(3);
  r.channelCode = row.text(4);
  r.externalId = row.text(5);
  r.externalCode = row.text(6);
  r.externalUrl = row.text(7);
  r.syncStatus = row.text(8);
  r.reviewResult = row.text(9);
  r.rejectReason = row.text(10);
  r.listingPrice = row.integer(11);
  r.platformPrice = row.optionalInteger(12);
  r.platformViews = row.optionalInteger(13);
  r.platformFavorites = row.optionalInteger(14);
  r.submittedAt = row.optionalText(15);
  r.listedAt = row.optionalText(16);
  r.renovatedAt = row.optionalText(17);
  r.lastSyncAt = row.optionalText(18);
  r.withdrawnAt = row.optionalText(19);
  r.withdrawReason = row.text(20);
  r.relistError = row.text(21);
  r.pushError = row.text(22);
  r.syncError = row.text(23);
  r.delistError = row.text(24);
  r.delistFailedAt = row.optionalText(25);
  r.platformMessage = row.text(26);
  r.lastFailure = row.optionalText(27);
  r.auth = row.optionalText(28);
  // NULL leaves the field unset, which keeps "not known" apart from a stored 0, read as false.
  if (const auto value = row.optionalInteger(29)) r.platformCanAuth = *value != 0;
  r.publishStep = row.text(30);
  r.publishWatch = row.optionalText(31);
  r.watchNextAt = row.optionalText(32);
  r.scheduledAt = row.optionalText(33);
  r.relistMode = row.text(34);
  r.createdAt = row.text(35);
  r.updatedAt = row.text(36);
  return r;
}

// Expects a query with its values already bound and steps it to the end.
std::vector<ListingRecord> readAll(Statement& query) {
  std::vector<ListingRecord> records;
  while (query.next()) records.push_back(readRecord(query.row()));
  return records;
}

}  // namespace

std::optional<ListingRecord> ListingStore::find(std::string_view id) {
  auto query = connection_.prepare(std::string(kColumns) + " WHERE tenant_id = ? AND id = ?");
  query.bind(tenantId_, id);
  if (!query.next()) return std::nullopt;
  return readRecord(query.row());
}

std::vector<ListingRecord> ListingStore::ofAccounts(const std::vector<std::string>& accountIds) {
  // Without accounts there would be no placeholder to put inside IN, so the answer is given
  // without a query.
  if (accountIds.empty()) return {};
  auto query =
      connection_.prepare(std::string(kColumns) + " WHERE tenant_id = ? AND account_id IN (" +
                          placeholders(accountIds.size()) + ") ORDER BY created_at DESC, id DESC");
  query.bindAt(1, std::string_view(tenantId_));
  for (std::size_t i = 0; i < accountIds.size(); ++i) {
    // Index 1 holds the tenant and `i` starts at 0, so three accounts go to 2, 3 and 4.
    query.bindAt(static_cast<int>(i) + 2, std::string_view(accountIds[i]));
  }
  return readAll(query);
}

std::vector<ListingRecord> ListingStore::ofStore(std::string_view channelId) {
  // Oldest first here, the reverse of ofAccounts; the id settles equal creation times, so the
  // order is stable.
  auto query = connection_.prepare(
      std::string(kColumns) + " WHERE tenant_id = ? AND channel_id = ? ORDER BY created_at, id");
  query.bind(tenantId_, channelId);
  return readAll(query);
}

std::vector<std::pair<std::string, std::int64_t>> ListingStore::onlineCounts() {
  // DISTINCT counts an account once per channel code even when it is listed in two stores with
  // that code. A code without a matching listing is absent from the result rather than present
  // with zero. The review text must equal the stored one exactly.
  auto query = connection_.prepare(
      "SELECT channel_code, COUNT(DISTINCT account_id) FROM account_listings WHERE tenant_id = ?"
      " AND review_result = '审核通过' AND withdrawn_at IS NULL GROUP BY channel_code"
      " ORDER BY channel_code");
  query.bind(tenantId_);
  std::vector<std::pair<std::string, std::int64_t>> counts;
  while (query.next()) counts.emplace_back(query.row().text(0), query.row().integer(1));
  return counts;
}

// The tenant comes from the store, not from r.tenantId, so a record cannot be written into another
// tenant. Columns, placeholders and values are matched by position only, so a new column has to be
// added at the same place in all three.
void ListingStore::insert(const ListingRecord& r) {
  connection_.execute(
      "INSERT INTO account_listings (id, tenant_id, account_id, channel_id, channel_code, "
      "external_id, external_code, external_url, sync_status, review_result, reject_reason, "
      "listing_price, platform_price, platform_views, platform_favorites, submitted_at, "
      "listed_at, renovated_at, last_sync_at, withdrawn_at, withdraw_reason, relist_error, "
      "push_error, sync_error, delist_error, delist_failed_at, platform_message, last_failure, "
      "auth, platform_can_auth, publish_step, publish_watch, watch_next_at, scheduled_at, "
      "relist_mode, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      r.id, tenantId_, r.accountId, r.channelId, r.channelCode, r.externalId, r.externalCode,
      r.externalUrl, r.syncStatus, r.reviewResult, r.rejectReason, r.listingPrice, r.platformPrice,
      r.platformViews, r.platformFavorites, r.submittedAt, r.listedAt, r.renovatedAt, r.lastSyncAt,
      r.withdrawnAt, r.withdrawReason, r.relistError, r.pushError, r.syncError, r.delistError,
      r.delistFailedAt, r.platformMessage, r.lastFailure, r.auth, r.platformCanAuth, r.publishStep,
      r.publishWatch, r.watchNextAt, r.scheduledAt, r.relistMode, r.createdAt, r.updatedAt);
}

// Overwrites the whole changeable part of the row, so start from a record that find returned: a
// field left at its default replaces the stored value. The account, channel and creation columns
// are not in the SET list, and changes to them in the record are ignored. The tenant and id come
// last because their placeholders stand in the WHERE.
void ListingStore::update(const ListingRecord& r) {
  connection_.execute(
      "UPDATE account_listings SET external_id = ?, external_code = ?, external_url = ?, "
      "sync_status = ?, review_result = ?, reject_reason = ?, listing_price = ?, platform_price = "
      "?, platform_views = ?, platform_favorites = ?, submitted_at = ?, listed_at = ?, "
      "renovated_at = ?, last_sync_at = ?, withdrawn_at = ?, withdraw_reason = ?, relist_error = "
      "?, push_error = ?, sync_error = ?, delist_error = ?, delist_failed_at = ?, "
      "platform_message = ?, last_failure = ?, auth = ?, platform_can_auth = ?, publish_step = ?, "
      "publish_watch = ?, watch_next_at = ?, scheduled_at = ?, relist_mode = ?, updated_at = ? "
      "WHERE tenant_id = ? AND id = ?",
      r.externalId, r.externalCode, r.externalUrl, r.syncStatus, r.reviewResult, r.rejectReason,
      r.listingPrice, r.platformPrice, r.platformViews, r.platformFavorites, r.submittedAt,
      r.listedAt, r.renovatedAt, r.lastSyncAt, r.withdrawnAt, r.withdrawReason, r.relistError,
      r.pushError, r.syncError, r.delistError, r.delistFailedAt, r.platformMessage, r.lastFailure,
      r.auth, r.platformCanAuth, r.publishStep, r.publishWatch, r.watchNextAt, r.scheduledAt,
      r.relistMode, r.updatedAt, tenantId_, r.id);
}

std::vector<WatchedListing> unsyncedListings(Connection& connection, std::string_view before,
                                             std::int64_t limit) {
  // The NULL test is needed because a comparison with NULL is never true, and listings that were
  // never synced would be missed. SQLite sorts NULL first, so these lead the batch. A row synced
  // exactly at `before` is not yet due.
  auto query = connection.prepare(
      "SELECT tenant_id, id FROM account_listings WHERE withdrawn_at IS NULL AND external_id <> ''"
      " AND sync_status <> '已删除' AND (last_sync_at IS NULL OR last_sync_at < ?)"
      " ORDER BY last_sync_at, id LIMIT ?");
  query.bind(before, limit);
  std::vector<WatchedListing> due;
  while (query.next()) due.push_back({query.row().text(0), query.row().text(1)});
  return due;
}

// Only reads: a listing stays due and comes back on the next call until its watch_next_at is moved
// on or cleared. Unlike the sync scan, a deadline equal to `now` counts as due.
std::vector<WatchedListing> watchedListings(Connection& connection, std::string_view now,
                                            std::int64_t limit) {
  auto query = connection.prepare(
      "SELECT tenant_id, id FROM account_listings WHERE watch_next_at IS NOT NULL"
      " AND watch_next_at <= ? ORDER BY watch_next_at, id LIMIT ?");
  query.bind(now, limit);
  std::vector<WatchedListing> due;
  while (query.next()) due.push_back({query.row().text(0), query.row().text(1)});
  return due;
}

}  // namespace lx::store
