/*
 * Carries out listing work against the platforms: the task runners that put up, withdraw, renovate
 * and sync a product, the actions called directly from the routes, and two periodic jobs. The
 * usual path reads the listing, gets a session and dialect from linkTo, calls the platform with no
 * transaction open, and writes the answer through changeListing, which reads the record afresh.
 * applyProduct turns a platform's answer into listing fields, and settleAfter lets the account
 * follow. A runner does not block on the platform: it returns a waiting outcome and continues from
 * the stored listing when it is run again.
 */
#include "listings/listing_work.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "channel_accounts/store_records.h"
#include "channel_accounts/store_sign_in.h"
#include "common/qr_picture.h"
#include "common/utc_time.h"
#include "game_accounts/account.h"
#include "http/api_error.h"
#include "listings/listing_accounts.h"
#include "listings/listing_records.h"
#include "platform_settings/platform_settings.h"
#include "platform_tasks/task_engine.h"
#include "store/catalog_store.h"
#include "store/catalogue_platform_store.h"
#include "store/game_account_store.h"

namespace lx::listings {

namespace {

using nlohmann::json;
using platform_gateway::PlatformFailure;
using platform_gateway::PlatformProduct;
using platform_tasks::ItemOutcome;
using platform_tasks::ItemRun;
using platform_tasks::Status;
using platform_tasks::TaskType;

// How long a publish authorization may wait for its scan, QR codes renewed as they expire.
constexpr std::chrono::minutes kAuthWaitsAtMost{30};
// Caps how many listings one run of either periodic job takes; what is left over waits for a later
// run.
constexpr std::int64_t kWatchBatch = 50;

constexpr std::string_view kAuthWaiting = "待扫码";
constexpr std::string_view kAuthScanned = "授权中";
constexpr std::string_view kAuthSucceeded = "授权成功";
constexpr std::string_view kAuthFailed = "授权失败";
constexpr std::string_view kAuthByPerson = "需人工处理";

// For checks that fail on this side, before or apart from a platform error. The false marks the
// failure as not retryable, since the same data would be refused again.
ItemOutcome refused(std::string message) {
  platform_tasks::Failure failure;
  failure.step = "准备";
  failure.message = std::move(message);
  return ItemOutcome::failed(std::move(failure), false);
}

// The time of the next look counts from the run's own `now`: with 60 seconds, an item run at
// 10:00:00 is due at 10:01:00. `pendingAuth` separates waiting for somebody's authorization from
// waiting for the platform itself.
ItemOutcome waiting(std::chrono::seconds after, TimePoint now, bool pendingAuth,
                    std::string message) {
  ItemOutcome outcome;
  outcome.kind = ItemOutcome::Kind::WaitingPlatform;
  outcome.nextQueryAt = now + after;
  outcome.pendingAuth = pendingAuth;
  outcome.message = std::move(message);
  return outcome;
}

// Sets no next query time, so unlike a waiting outcome it does not ask for another run.
ItemOutcome needsPerson(std::string message) {
  ItemOutcome outcome;
  outcome.kind = ItemOutcome::Kind::NeedsPerson;
  outcome.message = std::move(message);
  return outcome;
}

// The external ids are copied only when there is a product, so withdrawing a listing that was
// already withdrawn before any push reports success without them.
ItemOutcome succeeded(const store::ListingRecord& listing, std::string message) {
  auto outcome = ItemOutcome::succeeded(std::move(message));
  if (hasProduct(listing)) {
    outcome.externalId = listing.externalId;
    outcome.externalCode = listing.externalCode;
  }
  return outcome;
}

// A failed platform call as the item keeps it; a session found ended marks the store.
ItemOutcome platformFailed(Services& services, const ItemRun& run, const PlatformFailure& error) {
  if (error.kind() == PlatformFailure::Kind::SessionExpired) {
    channel_accounts::sessionEnded(services, run.tenantId, run.channelId);
    // Retryable whatever the error says of itself: the trouble lies with the store's session, and
    // linkTo reads that session anew on each run, so a later run can pick up a new sign-in.
    return ItemOutcome::failed(error.failure(), true);
  }
  return ItemOutcome::failed(error.failure(), error.retryable());
}

// Returns a copy and releases its connection before the caller turns to the platform. The copy may
// be outdated by the time the platform answers, which is why changes go through changeListing and
// are not written from this copy.
std::optional<store::ListingRecord> readListing(Services& services, const std::string& tenantId,
                                                const std::string& id) {
  auto connection = services.database.connect();
  return store::ListingStore(*connection, tenantId).find(id);
}

// Absent, malformed or non-object JSON all become an empty object, so callers can read fields with
// defaults. An empty `ticket` then means that no authorization has been started.
json authOf(const store::ListingRecord& listing) {
  if (!listing.auth) return json::object();
  auto auth = json::parse(*listing.auth, nullptr, false);
  return auth.is_object() ? auth : json::object();
}

// 待发布 counts only together with the step 平台处理中. With another step, such as 授权上号, the next move is
// not the platform's, so applyProduct drops the watch and followProduct decides by the step.
bool inPlatformHands(const store::ListingRecord& listing) {
  return listing.syncStatus == kInReview ||
         (listing.syncStatus == kUnpublished && listing.publishStep == "平台处理中");
}

// What a new product is made of: the account's title, text, login and price at the store.
struct DraftResult {
  // When this is empty, `refusal` says why; callers test the draft first.
  std::optional<platform_gateway::ProductDraft> draft;
  std::string refusal;
};

// Gathers everything from the database in one short scope, then checks it, and only then asks the
// platform for its games. Because of that last call, callers keep this inside their handling of
// PlatformFailure.
DraftResult draftOf(Services& services, const StoreLink& link,
                    const store::ListingRecord& listing) {
  game_accounts::GameAccount account;
  std::optional<reference::Game> game;
  std::string linkedGameId;  // the platform's game the operator linked the game to
  {
    auto connection = services.database.connect();
    auto found = store::GameAccountStore(*connection, listing.tenantId).find(listing.accountId);
    if (!found) return {std::nullopt, "账号不存在"};
    account = std::move(*found);
    game = store::CatalogStore(*connection).game(account.gameId);
    for (const auto& linked : store::PlatformGameStore(*connection).ofGame(account.gameId)) {
      const auto id =
          link.dialect->code() == "pangxie" ? linked.platformGameId : linked.panzhiGameId;
      // Disabled links and links without an id for this platform are passed over. If several
      // remain the last one wins: usable ids A and then B leave B.
      if (linked.status != "disabled" && !id.empty()) linkedGameId = id;
    }
  }
  if (!game) return {std::nullopt, "账号的游戏不存在"};
  if (game->status == "enabled")
    return {std::nullopt, "「" + game->name + "」还在适配中，暂不开放上架"};
  if (!account.passwordSealed) return {std::nullopt, "账号没有游戏密码"};
  const auto password =
      services.secrets.open(*account.passwordSealed, game_accounts::passwordContext(account));
  if (!password) return {std::nullopt, "游戏密码无法读取"};
  platform_gateway::ProductDraft draft;
  const auto games = link.dialect->games(*link.transport);
  const auto platformGame = std::find_if(games.begin(), games.end(), [&](const auto& entry) {
    // A linked id decides alone: if the platform does not list it, there is no fallback to code or
    // name and the draft is refused. Without a link the first entry matching by code or by name is
    // taken, and an empty code is not compared, so it cannot match an entry that has none either.
    if (!linkedGameId.empty()) return entry.code == linkedGameId;
    return (!game->code.empty() && entry.code == game->code) || entry.name == game->name;
  });
  if (platformGame == games.end()) return {std::nullopt, "平台没有游戏「" + game->name + "」"};
  draft.gameCode = platformGame->code;
  // Without a title of its own the product is named after the game and the account number: game
  // "Foo" with number "A12" gives "Foo A12".
  draft.title =
      account.productTitle.empty() ? game->name + " " + account.number : account.productTitle;
  draft.description = account.productDescription;
  draft.priceCents = listing.listingPrice;
  // The account's own phone goes first; the store's is the fallback.
  draft.sellerPhone = account.sellerPhone.empty() ? link.store.sellerPhone : account.sellerPhone;
  draft.subAccountId = link.store.subAccountId;
  draft.gameAccount = account.loginAccount;
  // From here on the draft holds the password in clear; it is handed to the dialect's publish call
  // and is not written to the listing.
  draft.gamePassword = *password;
  return {std::move(draft), {}};
}

// The product is on the platform now: the listing takes it over and is watched until the
// platform decides.
store::ListingRecord saveProduct(Services& services, const ItemRun& run,
                                 const PlatformProduct& product) {
  // Needs `run.listingId` to be set, which runList has checked. Clearing the schedule and the old
  // push error in the same write keeps a pushed listing from still looking scheduled or failed. If
  // the listing has gone in the meantime, an empty record is returned.
  return changeListing(services, run.tenantId, *run.listingId,
                       [&](store::Connection&, store::ListingRecord& listing) {
                         applyProduct(listing, product, run.now);
                         listing.submittedAt = formatUtc(run.now);
                         listing.scheduledAt.reset();
                         listing.pushError.clear();
                       })
      .value_or(store::ListingRecord{});
}

// What a listing whose product exists waits for: on sale ends the push; a step only a person can
// take makes the item wait for one; a rejection ends it as failed.
ItemOutcome followProduct(const store::ListingRecord& listing, TimePoint now) {
  // 交易中 and 已出售 count as well: a product that found its buyer between two queries must not end its
  // push as failed.
  if (listing.syncStatus == kOnSale || listing.syncStatus == "交易中" ||
      listing.syncStatus == "已出售") {
    return succeeded(listing, "已上架");
  }
  if (listing.syncStatus == kRejected) {
    return refused("审核被拒：" + listing.rejectReason);
  }
  // Steps not named here fall through: 平台处理中 is caught by inPlatformHands below, and any other
  // step ends as a refusal that names the state, as 已下架 or 已删除 do.
  if (listing.syncStatus == kUnpublished) {
    if (listing.publishStep == "授权上号") return waiting(kWatchEvery, now, true, "等待授权上号");
    if (listing.publishStep == "重新提交账号密码" || listing.publishStep == "人工处理" ||
        listing.publishStep == "重新发布") {
      return needsPerson("平台要求" + listing.publishStep);
    }
  }
  if (inPlatformHands(listing)) {
    const auto watch = json::parse(listing.publishWatch.value_or("{}"), nullptr, false);
    // A watch that has run out ends the item as succeeded, not failed, because the product does
    // exist on the platform. The listings.sync job goes on asking about it after the item is over.
    if (watch.is_object() && watch.value("status", "") == kWatchTimedOut) {
      return succeeded(listing, "平台仍在处理中");
    }
    return waiting(kWatchEvery, now, false, "平台处理中");
  }
  return refused("平台状态为「" + listing.syncStatus + "」");
}

// Starts (or renews) 螃蟹's publish authorization for the listing's game.
ItemOutcome startPublishAuth(Services& services, const ItemRun& run, StoreLink& link,
                             const store::ListingRecord& listing) {
  // Only the game code is used from this draft, but building it in full brings up refusals such as
  // a missing password before anybody is asked to scan.
  const auto draft = draftOf(services, link, listing);
  if (!draft.draft) return refused(draft.refusal);
  const auto ticket = link.dialect->startAuth(*link.transport, link.session, draft.draft->gameCode);
  changeListing(services, run.tenantId, listing.id,
                [&](store::Connection&, store::ListingRecord& record) {
                  // The record's previous authorization is passed on so that authJson can keep its
                  // `startedAt`; the waiting limit in followPublishAuth counts from there.
                  record.auth = authJson(ticket, "publish", record.auth, run.now);
                });
  return waiting(kAuthEvery, run.now, true, "等待扫码授权");
}

// `authId` is the succeeded ticket on a platform that authorizes first, and empty otherwise. The
// draft is built again here, so account data changed during the wait for the scan goes into the
// product. The product is saved before it is followed, so that later runs query it and do not
// publish another.
ItemOutcome publish(Services& services, const ItemRun& run, StoreLink& link,
                    const store::ListingRecord& listing, const std::string& authId) {
  const auto draft = draftOf(services, link, listing);
  if (!draft.draft) return refused(draft.refusal);
  const auto product = link.dialect->publish(*link.transport, link.session, *draft.draft, authId);
  return followProduct(saveProduct(services, run, product), run.now);
}

// 螃蟹 before its product: the publish authorization decides.
ItemOutcome followPublishAuth(Services& services, const ItemRun& run, StoreLink& link,
                              const store::ListingRecord& listing) {
  const auto auth = authOf(listing);
  const auto ticketId = auth.value("ticket", "");
  if (ticketId.empty()) return startPublishAuth(services, run, link, listing);
  const auto ticket = link.dialect->authStatus(*link.transport, link.session, ticketId);
  // The waiting limit is tested only when a QR code has expired. With `startedAt` 10:00, a code
  // found expired at 10:20 is renewed and keeps 10:00, and one found expired at 10:31 ends the
  // item. An unreadable start time leads to a renewal.
  if (ticket.status == kAuthWaiting && ticket.expired) {
    const auto started = parseUtc(auth.value("startedAt", ""));
    if (started && run.now - *started > kAuthWaitsAtMost) return refused("扫码授权超时");
    return startPublishAuth(services, run, link, listing);
  }
  // Written before the status is acted on, so the listing shows the authorization result even when
  // the publish that follows fails.
  changeListing(services, run.tenantId, listing.id,
                [&](store::Connection&, store::ListingRecord& record) {
                  record.auth = authJson(ticket, "publish", record.auth, run.now);
                });
  if (ticket.status == kAuthSucceeded) return publish(services, run, link, listing, ticketId);
  if (ticket.status == kAuthFailed) return refused("扫码授权失败");
  if (ticket.status == kAuthByPerson) return needsPerson("扫码授权需人工处理");
  return waiting(kAuthEvery, run.now, true,
                 ticket.status == kAuthScanned ? "已扫码，等待授权结果" : "等待扫码授权");
}

// The item of a 上架 task: puts an earlier product back on sale, or makes a new one (螃蟹 after
// its publish authorization), then follows the platform until the product is on sale.
ItemOutcome runList(Services& services, const ItemRun& run) {
  if (!run.listingId) return refused("上架记录不存在");
  auto listing = readListing(services, run.tenantId, *run.listingId);
  if (!listing) return refused("上架记录不存在");
  const bool relistOwn = run.work.is_object() && run.work.value("relistOwn", false);
  // A withdrawn listing is taken up only to put its own product back; any other push of it has
  // been overtaken by the withdrawal.
  if (withdrawn(*listing) && !relistOwn) return refused("上架已撤回");
  auto linked = linkTo(services, run.tenantId, run.channelId);
  if (!linked.link) return refused(linked.refusal);
  auto& link = *linked.link;
  try {
    // Queued marks the first run, which acts on the platform. Later runs take the part after this
    // block and mostly ask how things stand.
    if (run.status == Status::Queued) {
      {
        // A scheduled push turns the account 已上架 when it starts.
        auto connection = services.database.connect();
        store::Transaction transaction(*connection);
        // Committed on its own before the platform is called, so the account is already marked as
        // listed if that call fails. In that case itemFinished settles the account again when the
        // item ends.
        markAccountListed(*connection, run.tenantId, listing->accountId, "预约上架", run.now);
        transaction.commit();
      }
      // `reuse` is the id of an earlier listing whose product is put up again for this one;
      // `relistOwn` takes precedence and uses this listing's own product.
      const auto reuse = run.work.is_object() ? run.work.value("reuse", "") : std::string();
      if (relistOwn || !reuse.empty()) {
        const auto earlier = relistOwn ? listing : readListing(services, run.tenantId, reuse);
        if (!earlier || !hasProduct(*earlier)) return refused("原商品不存在");
        const auto product =
            link.dialect->relist(*link.transport, link.session, earlier->externalId);
        // The withdrawal, the relist error and the schedule are cleared in the same write that
        // stores the product's new state, so a product back on sale is not left marked as
        // withdrawn.
        auto saved = changeListing(services, run.tenantId, listing->id,
                                   [&](store::Connection&, store::ListingRecord& record) {
                                     applyProduct(record, product, run.now);
                                     record.withdrawnAt.reset();
                                     record.withdrawReason.clear();
                                     record.relistError.clear();
                                     record.scheduledAt.reset();
                                   });
        return followProduct(saved.value_or(*listing), run.now);
      }
      // An item can be queued while its listing already has a product. Following that product here
      // keeps it from being published a second time.
      if (hasProduct(*listing)) return followProduct(*listing, run.now);
      if (link.dialect->authorizesBeforePublish()) {
        return startPublishAuth(services, run, link, *listing);
      }
      return publish(services, run, link, *listing, {});
    }
    // On a later run, having no product means that the publish authorization is still being waited
    // for.
    if (!hasProduct(*listing)) return followPublishAuth(services, run, link, *listing);
    const auto product = link.dialect->query(*link.transport, link.session, listing->externalId);
    auto saved = changeListing(
        services, run.tenantId, listing->id, [&](store::Connection&, store::ListingRecord& record) {
          applyProduct(record, product, run.now);
          const auto watch = json::parse(record.publishWatch.value_or("{}"), nullptr, false);
          const auto until = parseUtc(watch.is_object() ? watch.value("until", "") : "");
          // Runs after applyProduct, which leaves an existing deadline alone and clears the watch
          // once the platform has decided. With `until` 12:00, a product still in the platform's
          // hands at 12:01 is marked timed out, and followProduct then ends the item as succeeded.
          if (inPlatformHands(record) && until && run.now > *until) {
            record.publishWatch =
                json{{"status", kWatchTimedOut}, {"message", "平台长时间未给出结果"}}.dump();
          }
        });
    return followProduct(saved.value_or(*listing), run.now);
  } catch (const PlatformFailure& error) {
    return platformFailed(services, run, error);
  }
}

// Takes the product down; a product the platform already has off the shelf counts as done.
PlatformProduct takeDown(StoreLink& link, const store::ListingRecord& listing) {
  try {
    return link.dialect->delist(*link.transport, link.session, listing.externalId);
  } catch (const PlatformFailure& error) {
    // Only a refusal can mean that the product is already down; an ended session or another
    // failure says nothing about it and goes to the caller as it is. If the query finds the
    // product in some other state, the bare throw below passes on the original refusal.
    if (error.kind() != PlatformFailure::Kind::Refused) throw;
    auto product = link.dialect->query(*link.transport, link.session, listing.externalId);
    if (product.status == kOffShelf || product.status == kDeleted) return product;
    throw;
  }
}

ItemOutcome runWithdraw(Services& services, const ItemRun& run,
                        const std::optional<std::string>& reason) {
  if (!run.listingId) return refused("上架记录不存在");
  const auto listing = readListing(services, run.tenantId, *run.listingId);
  if (!listing) return refused("上架记录不存在");
  // Makes a repeated withdrawal harmless: it succeeds without calling the platform and leaves the
  // first withdrawal's time and reason in place.
  if (withdrawn(*listing)) return succeeded(*listing, "已下架");
  auto linked = linkTo(services, run.tenantId, run.channelId);
  if (!linked.link) return refused(linked.refusal);
  try {
    const auto product = takeDown(*linked.link, *listing);
    const auto saved =
        changeListing(services, run.tenantId, listing->id,
                      [&](store::Connection& connection, store::ListingRecord& record) {
                        applyProduct(record, product, run.now);
                        record.withdrawnAt = formatUtc(run.now);
                        record.withdrawReason = reason.value_or("自动下架");
                        record.delistError.clear();
                        record.delistFailedAt.reset();
                        // Both watch fields go, so that a withdrawn listing is no longer waiting
                        // for a publish decision.
                        record.publishWatch.reset();
                        record.watchNextAt.reset();
                        // Comes last because it writes the record: the account is then settled
                        // against a listing that already carries its withdrawal.
                        settleAfter(connection, record, run.now);
                      });
    return succeeded(saved.value_or(*listing), "已下架");
  } catch (const PlatformFailure& error) {
    return platformFailed(services, run, error);
  }
}

// Renovation: the product comes off the shelf, and after the configured pause goes back on.
ItemOutcome runRenovate(Services& services, const ItemRun& run) {
  if (!run.listingId) return refused("上架记录不存在");
  const auto listing = readListing(services, run.tenantId, *run.listingId);
  if (!listing || !hasProduct(*listing)) return refused("上架记录不存在");
  if (withdrawn(*listing)) return refused("商品已撤下");
  auto linked = linkTo(services, run.tenantId, run.channelId);
  if (!linked.link) return refused(linked.refusal);
  auto& link = *linked.link;
  try {
    // The two halves are separate runs of the same item. The first takes the product down and
    // returns a waiting outcome; the next, no longer Queued, skips this block and relists.
    if (run.status == Status::Queued) {
      const auto product = takeDown(link, *listing);
      // Stores the platform's answer without settleAfter, so this step does not make the account
      // follow a product that is off the shelf only for the pause. The stored 已下架 is also what
      // itemFinished looks for if the relisting fails.
      changeListing(services, run.tenantId, listing->id,
                    [&](store::Connection&, store::ListingRecord& record) {
                      applyProduct(record, product, run.now);
                    });
      std::int64_t pause = 0;
      {
        auto connection = services.database.connect();
        // The first number of the setting is the pause in seconds, so a value of 90 makes the
        // relisting due 90 seconds after this run's `now`.
        pause = platform_settings::readNumbers(*connection,
                                               platform_settings::numberSetting("renovate"))
                    .front();
      }
      return waiting(std::chrono::seconds(pause), run.now, false, "已下架，等待重新上架");
    }
    const auto product = link.dialect->relist(*link.transport, link.session, listing->externalId);
    const auto saved = changeListing(services, run.tenantId, listing->id,
                                     [&](store::Connection&, store::ListingRecord& record) {
                                       applyProduct(record, product, run.now);
                                       record.renovatedAt = formatUtc(run.now);
                                       record.relistError.clear();
                                     });
    return succeeded(saved.value_or(*listing), "已翻新");
  } catch (const PlatformFailure& error) {
    return platformFailed(services, run, error);
  }
}

// The task counterpart of syncListing. It also queries withdrawn listings, and a failure is
// returned with the item; itemFinished copies its message to the listing as the sync error if the
// item ends as failed.
ItemOutcome runSync(Services& services, const ItemRun& run) {
  if (!run.listingId) return refused("上架记录不存在");
  const auto listing = readListing(services, run.tenantId, *run.listingId);
  if (!listing || !hasProduct(*listing)) return refused("上架记录不存在");
  auto linked = linkTo(services, run.tenantId, run.channelId);
  if (!linked.link) return refused(linked.refusal);
  try {
    const auto product = linked.link->dialect->query(*linked.link->transport, linked.link->session,
                                                     listing->externalId);
    const auto saved =
        changeListing(services, run.tenantId, listing->id,
                      [&](store::Connection& connection, store::ListingRecord& record) {
                        applyProduct(record, product, run.now);
                        settleAfter(connection, record, run.now);
                      });
    return succeeded(saved.value_or(*listing), "平台状态：" + product.status);
  } catch (const PlatformFailure& error) {
    return platformFailed(services, run, error);
  }
}

// The last entry of the array is the one kept. Malformed JSON or an empty list gives nothing, and
// itemFinished then leaves the listing's earlier `lastFailure` as it was.
std::optional<std::string> lastFailureOf(const store::PlatformTaskItemRecord& item) {
  const auto failures = json::parse(item.failures, nullptr, false);
  if (!failures.is_array() || failures.empty()) return std::nullopt;
  return failures.back().dump();
}

// An item ended: what went wrong stays with the listing, and the account follows.
void itemFinished(store::Connection& connection, const store::PlatformTaskItemRecord& item,
                  TaskType type, TimePoint now) {
  // A succeeded item needs nothing more, because its runner has already written the result. An
  // item that ended neither succeeded nor failed only carries its last failure over and has the
  // account settled. The writes use the caller's connection and are not committed here.
  if (!item.listingId || item.status == platform_tasks::text(Status::Succeeded)) return;
  store::ListingStore listings(connection, item.tenantId);
  auto listing = listings.find(*item.listingId);
  if (!listing) return;
  const auto at = formatUtc(now);
  if (const auto failure = lastFailureOf(item)) listing->lastFailure = failure;
  if (item.status == platform_tasks::text(Status::Failed)) {
    switch (type) {
      case TaskType::List:
        // A product already known to the platform keeps the platform's own state: a rejected one
        // stays 审核被拒 and only gains the push error, while a listing without a product becomes
        // 推送失败.
        if (!hasProduct(*listing) || listing->syncStatus == kAwaitingPush) {
          listing->syncStatus = std::string(kPushFailed);
        }
        listing->pushError = item.message;
        listing->scheduledAt.reset();
        break;
      case TaskType::Withdraw:
        listing->delistError = item.message;
        listing->delistFailedAt = at;
        break;
      case TaskType::Renovate:
        // Off the shelf and not back: taken down, with the error to put it back by hand.
        if (listing->syncStatus == kOffShelf && !withdrawn(*listing)) {
          listing->withdrawnAt = at;
          listing->withdrawReason = "翻新";
          listing->relistError = item.message;
        } else {
          // The product did not end up off the shelf, or the listing is already withdrawn, so the
          // failure is noted without withdrawing anything.
          listing->syncError = item.message;
        }
        break;
      default:
        listing->syncError = item.message;
        break;
    }
  }
  listing->updatedAt = at;
  listings.update(*listing);
  // Follows the update on the same connection, so the account is judged by the listing as just
  // written.
  settleAccount(connection, item.tenantId, listing->accountId, "上架失败", now);
}

}  // namespace

// Meant to be the last step inside a changeListing callback. The record is written here and once
// more by changeListing with its new `updatedAt`, both in the same transaction, so listing and
// account change together or not at all.
void settleAfter(store::Connection& connection, const store::ListingRecord& listing,
                 TimePoint now) {
  // Written first so that the account sees the listing as it is now.
  store::ListingStore(connection, listing.tenantId).update(listing);
  settleAccount(connection, listing.tenantId, listing.accountId, "平台下架", now);
}

// Gives either a link or the text of the refusal, which runners turn into a failed item and direct
// actions into a conflict. Store, session and platform are checked in that order, and the
// connection is released after the first read. Nothing is cached, so each call sees the store's
// present session.
LinkResult linkTo(Services& services, const std::string& tenantId, const std::string& storeId) {
  std::optional<store::ChannelAccountRecord> record;
  {
    auto connection = services.database.connect();
    record = store::ChannelAccountStore(*connection, tenantId).find(storeId);
  }
  if (!record) return {std::nullopt, "店铺不存在或已删除"};
  const auto session = channel_accounts::StoreSecrets(services.secrets).session(*record);
  if (!session) return {std::nullopt, "店铺未登录"};
  StoreLink link;
  try {
    // The gateway reports a platform it does not know by throwing, which becomes an ordinary
    // refusal here. The link keeps only a pointer to the dialect, so the gateway has to outlive
    // it.
    link.dialect = &services.gateway.dialect(record->channelCode);
  } catch (const std::invalid_argument&) {
    return {std::nullopt, "暂不支持该平台"};
  }
  link.transport = channel_accounts::transportFor(services, tenantId, storeId);
  link.session = *session;
  // Moved only now because the session and the channel code were still read from the record above.
  link.store = std::move(*record);
  return {std::move(link), {}};
}

// The one way runners, actions and jobs change a listing after a platform call. The record is read
// again inside the transaction, so `change` works on its present state and not on the caller's
// older copy. A missing listing gives nullopt without calling `change`, and an exception from it
// leaves before the commit. Platform calls belong outside, since the transaction stays open while
// `change` runs.
std::optional<store::ListingRecord> changeListing(
    Services& services, const std::string& tenantId, const std::string& listingId,
    const std::function<void(store::Connection&, store::ListingRecord&)>& change) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::ListingStore listings(*connection, tenantId);
  auto listing = listings.find(listingId);
  if (!listing) return std::nullopt;
  change(*connection, *listing);
  listing->updatedAt = formatUtc(services.clock());
  listings.update(*listing);
  transaction.commit();
  return listing;
}

// An empty id, code, link or state and a price of zero mean that the platform did not say, and the
// stored value stays. The step and the reject reason are overwritten even when empty, so that an
// old step does not outlive the state it belonged to.
void applyProduct(store::ListingRecord& listing, const PlatformProduct& product, TimePoint now) {
  const auto at = formatUtc(now);
  // Has to be taken before the state is overwritten below. A listing going from 待审核 to 上架中 gets
  // 审核通过 even over an earlier rejection, while one going from 已下架 to 上架中 keeps the review result
  // it has.
  const bool wasInReview = inPlatformHands(listing) || listing.syncStatus == kUnpublished;
  if (!product.externalId.empty()) listing.externalId = product.externalId;
  if (!product.externalCode.empty()) listing.externalCode = product.externalCode;
  if (!product.url.empty()) listing.externalUrl = product.url;
  if (!product.status.empty()) listing.syncStatus = product.status;
  listing.publishStep = product.publishStep;
  listing.rejectReason = product.rejectReason;
  if (product.priceCents > 0) listing.platformPrice = product.priceCents;
  listing.lastSyncAt = at;
  listing.syncError.clear();
  if (listing.syncStatus == kOnSale) {
    // Keeps the time of the first sale listing; coming back on the shelf does not move it.
    if (!listing.listedAt) listing.listedAt = at;
    if (wasInReview || listing.reviewResult.empty())
      listing.reviewResult = std::string(kReviewPassed);
  } else if (listing.syncStatus == kRejected || listing.publishStep == "重新发布") {
    listing.reviewResult = std::string(kRejected);
  }
  if (inPlatformHands(listing)) {
    // An existing watch keeps its deadline, so repeated queries cannot postpone the timeout, and a
    // watch that has timed out stays so until startWatch is called directly. Leaving the
    // platform's hands clears it, and the next stay there gets a new one.
    if (!listing.publishWatch) startWatch(listing, now);
  } else {
    listing.publishWatch.reset();
    listing.watchNextAt.reset();
  }
}

// Replaces any earlier watch, including one that timed out, with a full new term. It leaves
// `watchNextAt` alone; recheckPublish sets that itself to have the listings.watch job look at the
// listing.
void startWatch(store::ListingRecord& listing, TimePoint now) {
  listing.publishWatch =
      json{{"status", kWatching}, {"message", "平台处理中"}, {"until", formatUtc(now + kWatchFor)}}
          .dump();
}

// Builds the stored authorization anew from the ticket and takes over only the start time and, for
// the same ticket, the QR fields of the previous one. If ticket A started at 10:00 and B replaces
// it at 10:20, `startedAt` remains 10:00 while `updatedAt` becomes 10:20.
std::string authJson(const platform_gateway::AuthTicket& ticket, std::string_view kind,
                     const std::optional<std::string>& previous, TimePoint now) {
  auto before = json::parse(previous.value_or("{}"), nullptr, false);
  if (!before.is_object()) before = json::object();
  json auth = {{"kind", kind},
               {"status", ticket.status},
               {"updatedAt", formatUtc(now)},
               {"ticket", ticket.id}};
  // A new ticket starts the wait; a renewed QR code keeps counting from the first.
  auth["startedAt"] = before.value("ticket", "") == ticket.id || before.contains("startedAt")
                          ? before.value("startedAt", formatUtc(now))
                          : formatUtc(now);
  if (ticket.status == kAuthWaiting && !ticket.expired && !ticket.qrUrl.empty()) {
    auth["qrCode"] = qrDataUrl(ticket.qrUrl);
    auth["qrExpiresAt"] = ticket.expiresAt;
    auth["scanUrl"] = ticket.qrUrl;
  } else if (before.value("ticket", "") == ticket.id && before.contains("qrCode") &&
             ticket.status == kAuthWaiting) {
    // A status answer may come without a QR link while the same ticket still waits. The code
    // already stored is kept then, so the page does not lose its picture; the code of a different
    // ticket is not carried over.
    auth["qrCode"] = before["qrCode"];
    auth["qrExpiresAt"] = before.value("qrExpiresAt", ticket.expiresAt);
    auth["scanUrl"] = before.value("scanUrl", "");
  }
  if (ticket.status == kAuthWaiting) {
    auth["message"] = ticket.expired ? "二维码已过期" : "请用手机扫码登录游戏";
  } else if (ticket.status == kAuthScanned) {
    auth["message"] = "已扫码，平台正在验证";
  } else if (ticket.status == kAuthSucceeded) {
    auth["message"] = "授权成功";
  } else if (ticket.status == kAuthFailed) {
    auth["message"] = "授权失败，请重新获取二维码";
  } else if (ticket.status == kAuthByPerson) {
    auth["message"] = "平台要求人工处理";
  }
  return auth.dump();
}

namespace {

// linkTo for the actions called directly, where the refusal has to reach the caller as a conflict
// and not as a task outcome.
StoreLink requireLink(Services& services, const store::ListingRecord& listing) {
  auto linked = linkTo(services, listing.tenantId, listing.channelId);
  if (!linked.link) throw http::ApiError::conflict(linked.refusal);
  return std::move(*linked.link);
}

// The counterpart of platformFailed for direct actions: the same marking of an ended session, but
// the error is thrown to the caller. Being noreturn, it lets the catch blocks that call it end
// without a return value.
[[noreturn]] void platformRefused(Services& services, const store::ListingRecord& listing,
                                  const PlatformFailure& error) {
  if (error.kind() == PlatformFailure::Kind::SessionExpired) {
    channel_accounts::sessionEnded(services, listing.tenantId, listing.channelId);
    throw http::ApiError::conflict("店铺登录已失效，请重新登录店铺");
  }
  throw http::ApiError::conflict(std::string("平台未完成操作：") + error.what());
}

// True only before the product exists. Once it does, the same listing is no longer treated as
// waiting for a publish authorization, which is why authorizationState asks again on the fresh
// record.
bool publishAuthorization(const store::ListingRecord& listing) {
  return listing.channelCode == "pangxie" && !hasProduct(listing) && !withdrawn(listing);
}

// Tells whether a running authorization can be shown again without starting another. A scanned one
// counts without looking at the expiry. A waiting one needs a QR code that expires strictly later
// than `now`: at 10:05:00 a code expiring at 10:05:00 is no longer valid, and neither is one with
// an unreadable time.
bool authorizationValid(const json& auth, TimePoint now) {
  const auto status = auth.value("status", "");
  if (status == kAuthScanned) return true;
  if (status != kAuthWaiting || !auth.contains("qrCode")) return false;
  const auto expires = parseUtc(auth.value("qrExpiresAt", ""));
  return expires && *expires > now;
}

// 盼之 after its authorization: the product's step and state as the platform gives them.
void takeStep(store::ListingRecord& listing, const platform_gateway::AuthTicket& ticket,
              TimePoint now) {
  if (!ticket.productStatus.empty()) listing.syncStatus = ticket.productStatus;
  // A state without a step clears the old step, because the platform has moved on; an answer with
  // neither leaves both fields as they were.
  if (!ticket.publishStep.empty() || !ticket.productStatus.empty()) {
    listing.publishStep = ticket.publishStep;
  }
  if (inPlatformHands(listing) && !listing.publishWatch) startWatch(listing, now);
}

}  // namespace

// Covers two cases: a publish authorization before the product exists, and one for an existing 盼之
// product that is held at 授权上号 or 重新发布. Any other listing is turned away before the platform is
// called.
store::ListingRecord authorize(Services& services, const store::ListingRecord& listing,
                               bool renew) {
  const auto now = services.clock();
  const bool publishing = publishAuthorization(listing);
  const bool productAuth = listing.channelCode == "panzhi" && hasProduct(listing) &&
                           !withdrawn(listing) && listing.syncStatus == kUnpublished &&
                           (listing.publishStep == "授权上号" || listing.publishStep == "重新发布");
  if (!publishing && !productAuth) throw http::ApiError::conflict("该商品当前不需要授权");
  // Opening the authorization again returns the QR code still running, without a platform call;
  // `renew` skips this and asks for a new one.
  if (!renew && authorizationValid(authOf(listing), now)) return listing;
  auto link = requireLink(services, listing);
  try {
    // What the authorization is about differs: an existing product is named by its external id, a
    // product still to be published by the platform's code for its game.
    std::string subject = listing.externalId;
    if (publishing) {
      const auto draft = draftOf(services, link, listing);
      if (!draft.draft) throw http::ApiError::conflict(draft.refusal);
      subject = draft.draft->gameCode;
    }
    const auto ticket = link.dialect->startAuth(*link.transport, link.session, subject);
    return changeListing(services, listing.tenantId, listing.id,
                         [&](store::Connection&, store::ListingRecord& record) {
                           record.auth = authJson(ticket, publishing ? "publish" : "product",
                                                  record.auth, now);
                           // A product that stood at 重新发布 moves to the authorization step, so
                           // followProduct waits for the scan instead of asking for a person.
                           if (!publishing) record.publishStep = "授权上号";
                         })
        .value_or(listing);
  } catch (const PlatformFailure& error) {
    platformRefused(services, listing, error);
  }
}

store::ListingRecord authorizationState(Services& services, const store::ListingRecord& listing) {
  const auto auth = authOf(listing);
  const auto ticketId = auth.value("ticket", "");
  // No authorization has been started, so there is nothing to ask the platform and the listing is
  // answered unchanged.
  if (ticketId.empty()) return listing;
  const auto now = services.clock();
  auto link = requireLink(services, listing);
  try {
    const auto ticket = link.dialect->authStatus(*link.transport, link.session, ticketId);
    // An expired publish QR code is replaced at once, so whoever polls the state gets a usable
    // one. The renewal keeps `startedAt`, so polling does not extend the limit in
    // followPublishAuth. A product authorization is not renewed here and shows its code as
    // expired.
    if (ticket.status == kAuthWaiting && ticket.expired && publishAuthorization(listing)) {
      return authorize(services, listing, true);
    }
    return changeListing(services, listing.tenantId, listing.id,
                         [&](store::Connection&, store::ListingRecord& record) {
                           record.auth =
                               authJson(ticket, auth.value("kind", "product"), record.auth, now);
                           // Asked of the record just read, not of the caller's copy, since a task
                           // may have published the product in the meantime.
                           if (!publishAuthorization(record)) takeStep(record, ticket, now);
                         })
        .value_or(listing);
  } catch (const PlatformFailure& error) {
    platformRefused(services, listing, error);
  }
}

store::ListingRecord recheckPublish(Services& services, const store::ListingRecord& listing) {
  if (withdrawn(listing) || !hasProduct(listing)) {
    throw http::ApiError::conflict("该商品当前不需要查询");
  }
  const auto now = services.clock();
  auto link = requireLink(services, listing);
  try {
    const auto product = link.dialect->query(*link.transport, link.session, listing.externalId);
    return changeListing(services, listing.tenantId, listing.id,
                         [&](store::Connection& connection, store::ListingRecord& record) {
                           applyProduct(record, product, now);
                           if (inPlatformHands(record)) {
                             // Called explicitly because applyProduct leaves an existing watch
                             // alone; a check asked for by hand has to get a full new term even
                             // after a timeout.
                             startWatch(record, now);
                             // Hands the listing to the listings.watch job, which looks at it from
                             // this time on.
                             record.watchNextAt = formatUtc(now + kWatchEvery);
                           } else {
                             settleAfter(connection, record, now);
                           }
                         })
        .value_or(listing);
  } catch (const PlatformFailure& error) {
    platformRefused(services, listing, error);
  }
}

// The platform goes first and the listing is marked withdrawn only after it agreed. A listing
// without a product needs no store link at all, so it can be withdrawn even when the store is
// signed out.
store::ListingRecord takeDownNow(Services& services, const store::ListingRecord& listing,
                                 const std::string& reason) {
  if (withdrawn(listing)) throw http::ApiError::conflict("商品已下架");
  const auto now = services.clock();
  std::optional<PlatformProduct> product;
  if (hasProduct(listing)) {
    auto link = requireLink(services, listing);
    try {
      product = takeDown(link, listing);
    } catch (const PlatformFailure& error) {
      // Stored in a transaction of its own before platformRefused throws, so the failed takedown
      // stays visible on the listing.
      changeListing(services, listing.tenantId, listing.id,
                    [&](store::Connection&, store::ListingRecord& record) {
                      record.delistError = error.what();
                      record.delistFailedAt = formatUtc(now);
                    });
      platformRefused(services, listing, error);
    }
  }
  return changeListing(services, listing.tenantId, listing.id,
                       [&](store::Connection& connection, store::ListingRecord& record) {
                         if (product) {
                           applyProduct(record, *product, now);
                         } else {
                           // Nothing was taken down on a platform, so it is the pending push that
                           // has to end. It is cancelled on the same connection as the withdrawal,
                           // and both take effect with one commit.
                           platform_tasks::cancelListingItems(connection, record.tenantId,
                                                              record.id, "已下架，不再推送",
                                                              services.taskRunners, now);
                         }
                         record.withdrawnAt = formatUtc(now);
                         record.withdrawReason = reason;
                         record.delistError.clear();
                         record.delistFailedAt.reset();
                         record.scheduledAt.reset();
                         settleAfter(connection, record, now);
                       })
      .value_or(listing);
}

// The runners and callbacks hold `services` by reference, so it has to outlive the task engine's
// use of them. The callbacks write through the connection they are given and leave the commit to
// their caller.
void registerListingWork(Services& services) {
  auto& runners = services.taskRunners;
  runners.add(TaskType::List, [&services](const ItemRun& run) { return runList(services, run); });
  runners.add(TaskType::Withdraw,
              [&services](const ItemRun& run) { return runWithdraw(services, run, std::nullopt); });
  runners.add(TaskType::Renovate,
              [&services](const ItemRun& run) { return runRenovate(services, run); });
  runners.add(TaskType::Sync, [&services](const ItemRun& run) { return runSync(services, run); });
  runners.itemFinished = [&services](store::Connection& connection,
                                     const store::PlatformTaskItemRecord& item, TaskType type) {
    itemFinished(connection, item, type, services.clock());
  };
  runners.itemCancelled = [&services](store::Connection& connection,
                                      const store::PlatformTaskItemRecord& item, TaskType type) {
    // Only a push that never began leaves something to undo; cancelling a task of another type
    // does not change the listing.
    if (type != TaskType::List || !item.listingId) return;
    store::ListingStore listings(connection, item.tenantId);
    auto listing = listings.find(*item.listingId);
    // With a product on the platform the listing must stay, and one already withdrawn keeps its
    // own time and reason.
    if (!listing || hasProduct(*listing) || withdrawn(*listing)) return;
    // Nothing reached the platform: the listing is taken back.
    const auto now = services.clock();
    listing->withdrawnAt = listing->updatedAt = formatUtc(now);
    listing->withdrawReason = "取消上架";
    listing->scheduledAt.reset();
    // Drops the ticket as well, so that an authorization started for the cancelled push is not
    // continued.
    listing->auth.reset();
    listings.update(*listing);
    settleAccount(connection, item.tenantId, listing->accountId, "取消上架", now);
  };
  // For a push that was finished by hand. The platform is not asked: the listing is put on sale on
  // that word, with the ids from the item where it has them, and everything left of the push is
  // cleared.
  runners.itemCompleted = [&services](store::Connection& connection,
                                      const store::PlatformTaskItemRecord& item, TaskType type) {
    if (type != TaskType::List || !item.listingId) return;
    store::ListingStore listings(connection, item.tenantId);
    auto listing = listings.find(*item.listingId);
    if (!listing) return;
    const auto now = services.clock();
    const auto at = formatUtc(now);
    if (item.externalId) listing->externalId = *item.externalId;
    if (item.externalCode) listing->externalCode = *item.externalCode;
    listing->syncStatus = std::string(kOnSale);
    listing->publishStep.clear();
    listing->publishWatch.reset();
    listing->watchNextAt.reset();
    listing->pushError.clear();
    listing->scheduledAt.reset();
    if (!listing->listedAt) listing->listedAt = at;
    listing->updatedAt = at;
    listings.update(*listing);
    markAccountListed(connection, item.tenantId, listing->accountId, "人工完成上架", now);
  };
}

namespace {

// Asks the platform about one listing and writes what it says (the account follows); a session
// found ended marks the store, another failure stays with the listing as its sync error.
void syncListing(Services& services, const store::WatchedListing& entry) {
  const auto listing = readListing(services, entry.tenantId, entry.id);
  // Checked again because the listing may have been withdrawn between the batch query and its turn
  // in the loop.
  if (!listing || withdrawn(*listing) || !hasProduct(*listing)) return;
  auto linked = linkTo(services, entry.tenantId, listing->channelId);
  // Nothing is written when the store cannot be reached through a link, so `lastSyncAt` keeps its
  // old value; an ended session below does the same.
  if (!linked.link) return;
  std::optional<PlatformProduct> product;
  std::string error;
  try {
    product = linked.link->dialect->query(*linked.link->transport, linked.link->session,
                                          listing->externalId);
  } catch (const PlatformFailure& failure) {
    if (failure.kind() == PlatformFailure::Kind::SessionExpired) {
      channel_accounts::sessionEnded(services, entry.tenantId, listing->channelId);
      return;
    }
    error = failure.what();
  }
  const auto now = services.clock();
  changeListing(services, entry.tenantId, entry.id,
                [&](store::Connection& connection, store::ListingRecord& record) {
                  // Set on failure too, so a product whose query keeps failing waits a whole
                  // interval and does not take a place in each batch.
                  record.lastSyncAt = formatUtc(now);
                  if (!product) {
                    record.syncError = error;
                    return;
                  }
                  applyProduct(record, *product, now);
                  settleAfter(connection, record, now);
                });
}

}  // namespace

void registerListingJobs(jobs::JobHost& host, Services& services) {
  // The platforms' word on every listing with a product, once per sync interval.
  host.every("listings.sync", std::chrono::seconds(10), [&services](const jobs::JobRun& run) {
    std::vector<store::WatchedListing> due;
    {
      auto connection = services.database.connect();
      // Read on each run, so a changed interval applies without a restart. With 30 minutes, a run
      // at 12:00 asks for listings last synced before about 11:30. At 50 listings every ten
      // seconds, the job gets through 300 a minute at most.
      const auto minutes = platform_settings::syncIntervalMinutes(*connection);
      due = store::unsyncedListings(
          *connection, formatUtc(services.clock() - std::chrono::minutes(minutes)), kWatchBatch);
    }
    for (const auto& entry : due) {
      // Tested between listings, so a shutdown waits for no more than the one in progress.
      if (run.stopping) return;
      syncListing(services, entry);
    }
  });

  // Products whose publish check was restarted by hand are looked at until the platform decides
  // or the watch runs out.
  host.every("listings.watch", std::chrono::seconds(5), [&services](const jobs::JobRun& run) {
    const auto& stopping = run.stopping;
    std::vector<store::WatchedListing> due;
    {
      auto connection = services.database.connect();
      due = store::watchedListings(*connection, formatUtc(services.clock()), kWatchBatch);
    }
    for (const auto& entry : due) {
      if (stopping) return;
      const auto listing = readListing(services, entry.tenantId, entry.id);
      if (!listing) continue;
      auto linked = linkTo(services, entry.tenantId, listing->channelId);
      std::optional<PlatformProduct> product;
      // A store without a link and a failed query both leave `product` empty. The deadline is
      // still tested below, so a signed-out store cannot keep a watch open for ever.
      if (linked.link) {
        try {
          product = linked.link->dialect->query(*linked.link->transport, linked.link->session,
                                                listing->externalId);
        } catch (const PlatformFailure&) {
          // Looked at again at the next turn.
        }
      }
      const auto now = services.clock();
      changeListing(
          services, entry.tenantId, entry.id,
          [&](store::Connection& connection, store::ListingRecord& record) {
            if (product) {
              applyProduct(record, *product, now);
              // The platform has decided: applyProduct has already cleared the watch, and only the
              // account is left to follow.
              if (!inPlatformHands(record)) {
                settleAfter(connection, record, now);
                return;
              }
            }
            const auto watch = json::parse(record.publishWatch.value_or("{}"), nullptr, false);
            const auto until = parseUtc(watch.is_object() ? watch.value("until", "") : "");
            // A missing or unreadable deadline counts as run out; otherwise such a listing would
            // be looked at without end.
            if (!until || now > *until) {
              record.publishWatch =
                  json{{"status", kWatchTimedOut}, {"message", "平台长时间未给出结果"}}.dump();
              // Without a next time the job stops picking the listing up, while the timed-out
              // watch stays on it to be shown.
              record.watchNextAt.reset();
            } else {
              record.watchNextAt = formatUtc(now + kWatchEvery);
            }
          });
    }
  });
}

}  // namespace lx::listings
