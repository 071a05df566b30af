/*
 * Moves an account between unlisted and listed to match its listings. Both entry points go through
 * `move`, which acts only from the expected status, so repeated calls or an account in some other
 * state change nothing. Settling must run after the listings have been saved, since it reads them
 * again from the store.
 */
#include "listings/listing_accounts.h"

#include <algorithm>

#include "common/utc_time.h"
#include "game_accounts/account_service.h"
#include "listings/listing_records.h"
#include "store/game_account_store.h"
#include "store/listing_store.h"

namespace lx::listings {

namespace {

using game_accounts::SaleStatus;

// Moves the account from `from` to `to`; a concurrent write of the account wins (the next
// change of its listings settles it again).
void move(store::Connection& connection, const std::string& tenantId, const std::string& accountId,
          SaleStatus from, SaleStatus to, const std::string& reason, TimePoint now) {
  store::GameAccountStore accounts(connection, tenantId);
  const auto before = accounts.find(accountId);
  if (!before || before->status != from) return;
  auto after = *before;
  after.status = to;
  const auto at = formatUtc(now);
  // Only the way to listed sets this time; going back leaves the old value in place.
  if (to == SaleStatus::Listed) after.listedAt = at;
  game_accounts::saveChange(connection, accounts, *before, std::move(after), false,
                            {"action", reason, "", at});
}

}  // namespace

void markAccountListed(store::Connection& connection, const std::string& tenantId,
                       const std::string& accountId, const std::string& reason, TimePoint now) {
  move(connection, tenantId, accountId, SaleStatus::Unlisted, SaleStatus::Listed, reason, now);
}

void settleAccount(store::Connection& connection, const std::string& tenantId,
                   const std::string& accountId, const std::string& reason, TimePoint now) {
  const auto listings = store::ListingStore(connection, tenantId).ofAccounts({accountId});
  // One live or pending listing in any store keeps the account listed. With no listings at all the
  // test is false and the account goes back.
  if (std::any_of(listings.begin(), listings.end(), liveOrPending)) return;
  move(connection, tenantId, accountId, SaleStatus::Listed, SaleStatus::Unlisted, reason, now);
}

}  // namespace lx::listings
