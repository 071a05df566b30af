/*
 * Serves the one action route on a store listing: it checks the caller's tenant and permission,
 * loads the listing, hands it to the function behind the named action and answers the listing that
 * function returns. Relisting only queues a task here, while the other actions do their work in
 * listing_work. The connection used for the lookup is released before the action runs, so the
 * handler holds none while a platform is being called.
 */
#include "listings/listing_routes.h"

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "listings/listing_records.h"
#include "listings/listing_work.h"
#include "platform_tasks/task_engine.h"
#include "store/channel_account_store.h"
#include "store/listing_store.h"

namespace lx::listings {

namespace {

using nlohmann::json;

// Looks up the tenant's stores on each call; a listing whose store is not among them is answered
// with empty store facts instead of failing.
http::Reply answer(store::Connection& connection, const store::ListingRecord& listing) {
  const auto facts = storeFacts(connection, listing.tenantId);
  const auto found = facts.find(listing.channelId);
  return http::Reply::json(
      listingJson(listing, found == facts.end() ? StoreFacts{} : found->second));
}

// A withdrawn listing whose product did not come back: a 上架 task puts that product on sale again.
store::ListingRecord relistAgain(Services& services, const auth::Access& access,
                                 const store::ListingRecord& listing) {
  // All three are needed: withdrawn, a recorded relist error and a product to put back.
  // itemFinished leaves a listing like this when a renovation took the product down and could not
  // bring it back.
  if (!withdrawn(listing) || listing.relistError.empty() || !hasProduct(listing)) {
    throw http::ApiError::conflict("该商品当前不需要重新上架");
  }
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  const auto store =
      store::ChannelAccountStore(*connection, listing.tenantId).find(listing.channelId);
  if (!store || !store->enabled) throw http::ApiError::conflict("店铺不存在或已停用");
  platform_tasks::NewTask task;
  task.type = platform_tasks::TaskType::List;
  task.createdBy = access.user.username;
  platform_tasks::NewStoreTask part;
  part.channelId = store->id;
  part.channelCode = store->channelCode;
  const auto facts = storeFacts(*connection, listing.tenantId);
  if (const auto found = facts.find(store->id); found != facts.end()) {
    part.channelName = found->second.platformName;
  }
  platform_tasks::NewTaskItem item;
  item.accountId = listing.accountId;
  item.listingId = listing.id;
  item.relist = true;
  // Without this mark runList refuses a withdrawn listing; with it, the listing's own product goes
  // back on sale and no new one is published.
  item.work = {{"relistOwn", true}};
  part.items.push_back(std::move(item));
  task.stores.push_back(std::move(part));
  platform_tasks::createTask(*connection, listing.tenantId, task, services.clock());
  transaction.commit();
  // This is the listing as read before the task was created, so the answer still shows it
  // withdrawn; runList clears that once the platform has relisted the product.
  return listing;
}

// POST /game-accounts/{id}/listings/{listingId}/actions/{action} {}: the listing as it is after
// the action.
http::Reply listingAction(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  const auto action = request.param("action");
  if (action == "delist") {
    // Taking down has its own permission. Any other action name, unknown ones included, needs the
    // create permission before it is looked at.
    auth::require(request, "account.listing-withdraw");
  } else {
    auth::require(request, "account.listing-create");
  }
  const auto& tenantId = access.tenant->id;
  std::optional<store::ListingRecord> listing;
  {
    auto connection = services.database.connect();
    listing = store::ListingStore(*connection, tenantId).find(request.param("listingId"));
  }
  // A listing of another account is answered like a missing one.
  if (!listing || listing->accountId != request.param("id")) {
    throw http::ApiError::notFound("店铺记录不存在");
  }
  store::ListingRecord after;
  if (action == "auth") {
    after = authorize(services, *listing, false);
  } else if (action == "auth-restart") {
    after = authorize(services, *listing, true);
  } else if (action == "auth-status") {
    after = authorizationState(services, *listing);
  } else if (action == "publish-recheck") {
    after = recheckPublish(services, *listing);
  } else if (action == "relist") {
    after = relistAgain(services, access, *listing);
  } else if (action == "delist") {
    after = takeDownNow(services, *listing, "单独下架");
  } else {
    throw http::ApiError::notFound("不支持该操作");
  }
  auto connection = services.database.connect();
  return answer(*connection, after);
}

}  // namespace

void registerListingRoutes(http::Router& router, Services& services) {
  registerListingWork(services);
  router.post("/api/v1/game-accounts/{id}/listings/{listingId}/actions/{action}",
              withServices(services, listingAction));
}

}  // namespace lx::listings
