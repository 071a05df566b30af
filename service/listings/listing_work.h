// The platform work of listings: the runners of the 上架, 下架, 翻新 and 同步 tasks, what the
// listings take over when an item ends, is cancelled or is completed by hand, the watch of a
// product still in the platform's hands, and the calls the listing actions make.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services.h"
#include "jobs/job_host.h"
#include "platform_gateway/platform_gateway.h"
#include "store/channel_account_store.h"
#include "store/listing_store.h"

namespace lx::listings {

// How long a product in the platform's hands is looked after before the watch gives up
// ("查询超时"), and how often it is looked at.
inline constexpr std::chrono::minutes kWatchFor{30};
inline constexpr std::chrono::seconds kWatchEvery{5};
// How often a QR authorization is asked for while it waits for the scan.
inline constexpr std::chrono::seconds kAuthEvery{3};

// A store's platform, ready to be called with the store's sign-in.
struct StoreLink {
  store::ChannelAccountRecord store;
  const platform_gateway::PlatformDialect* dialect = nullptr;
  std::unique_ptr<platform_gateway::Transport> transport;
  platform_gateway::StoreSession session;
};

// The link to the store, or the Chinese reason there is none (gone, no dialect, not signed in).
struct LinkResult {
  std::optional<StoreLink> link;
  std::string refusal;
};
LinkResult linkTo(Services& services, const std::string& tenantId, const std::string& storeId);

// Reads the listing, lets `change` alter it, and writes it back in one transaction (nothing when
// it is gone). `change` may also act on other records through the connection.
std::optional<store::ListingRecord> changeListing(
    Services& services, const std::string& tenantId, const std::string& listingId,
    const std::function<void(store::Connection&, store::ListingRecord&)>& change);

// What the platform says of the product, written onto the listing.
void applyProduct(store::ListingRecord& listing, const platform_gateway::PlatformProduct& product,
                  TimePoint now);

// An authorization as kept with the listing (`kind` "publish" for 螃蟹's authorization before
// the product exists): the QR code drawn from the platform's address, its expiry, a message.
std::string authJson(const platform_gateway::AuthTicket& ticket, std::string_view kind,
                     const std::optional<std::string>& previous, TimePoint now);

// Writes the listing and lets its account follow (back to 待上架 when nothing is live).
void settleAfter(store::Connection& connection, const store::ListingRecord& listing, TimePoint now);

// Starts watching a product still in the platform's hands (review, processing).
void startWatch(store::ListingRecord& listing, TimePoint now);

// The QR authorization of a listing, for the listing actions. Each throws http::ApiError with
// the Chinese reason when the listing is not waiting for one or the platform refuses.
// Starts one, or gives back the one still valid (`renew`: always a new QR code).
store::ListingRecord authorize(Services& services, const store::ListingRecord& listing, bool renew);
// Asks the platform where the authorization stands (an expired 螃蟹 QR code is renewed).
store::ListingRecord authorizationState(Services& services, const store::ListingRecord& listing);
// Asks the platform about a product whose check ran out, and watches it again while the
// platform still holds it.
store::ListingRecord recheckPublish(Services& services, const store::ListingRecord& listing);
// Takes the product down now (a listing without one is withdrawn at once).
store::ListingRecord takeDownNow(Services& services, const store::ListingRecord& listing,
                                 const std::string& reason);

// Registers the runners of the four task types and the listing hooks of the task engine.
void registerListingWork(Services& services);
void registerListingJobs(jobs::JobHost& host, Services& services);

}  // namespace lx::listings
