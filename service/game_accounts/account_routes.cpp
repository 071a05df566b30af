/*
 * Serves the account list, a single account, creation, editing, password reveal, single actions
 * and batch changes. Handlers settle tenant and permission before they touch an account. The ones
 * that change a stored account keep a `before` copy, alter the loaded account in memory and pass
 * both to saveChange, where an empty result means a version conflict. Creation and editing run
 * inside a SealedAccountWrite, which supplies body, access and connection and may already hold the
 * reply to a repeated request. The list and detail reads use one read transaction and build their
 * JSON after it ends.
 */
#include "game_accounts/account_routes.h"

#include "game_accounts/account_service.h"

#include <chrono>
#include <string>

#include "app/route_binding.h"
#include "auth/permissions.h"
#include "auth/request_context.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "game_accounts/account.h"
#include "game_accounts/account_actions.h"
#include "game_accounts/account_batch.h"
#include "game_accounts/account_changes.h"
#include "game_accounts/account_form.h"
#include "game_accounts/account_list.h"
#include "game_accounts/account_read_routes.h"
#include "game_accounts/account_reader.h"
#include "game_accounts/attribute_values.h"
#include "game_accounts/display_texts.h"
#include "game_accounts/distribution_routes.h"
#include "game_accounts/idempotency.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "http/list_query.h"
#include "jwe/opener.h"
#include "listings/listing_records.h"
#include "store/catalog_store.h"
#include "store/game_account_store.h"
#include "store/idempotency_store.h"
#include "store/listing_store.h"
#include "store/picture_store.h"
#include "store/platform_store.h"

namespace lx::game_accounts {

namespace {

using game_accounts::GameAccount;
using nlohmann::json;
using store::GameAccountStore;

// What a read needs to know of its caller: the tenant whose stores are opened and what may be
// shown.
struct Reader {
  std::string tenantId;
  Visibility visibility;
};

Reader reader(http::Request& request) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "account.view");
  return {access.tenant->id, visibilityOf(access)};
}

std::string today(const Services& services) { return formatDay(dayOf(services.clock())); }

http::Reply listAccounts(http::Request& request, Services& services) {
  const auto caller = reader(request);
  if (request.query("view") == "recovery") auth::require(request, "account.recovery-view");
  auto connection = services.database.connect();
  // Rows, covers, listings and totals are read in one transaction, so that the count and figures
  // fit the page shown. The JSON below uses values already loaded.
  store::Transaction snapshot(*connection, store::TransactionMode::Read);
  GameAccountStore store(*connection, caller.tenantId);
  const auto query = readAccountList(request, store, caller.visibility, today(services));
  auto rows = store.list(query.filter, query.order, &query.page);
  store.readOrders(rows);
  // The page's ids are gathered once, so covers and listings come from one call each and not from
  // one per row.
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const auto& row : rows) ids.push_back(row.id);
  const auto covers = store::AccountPictureStore(*connection, caller.tenantId).covers(ids);
  const auto storeListings = listings::listingsByAccount(*connection, caller.tenantId, ids);
  // Takes no filter: these counts cover the tenant, not the narrowed list.
  const auto onlineCounts = store::ListingStore(*connection, caller.tenantId).onlineCounts();
  std::map<std::string, std::string> platformNames;
  for (const auto& platform : store::listPlatforms(*connection)) {
    platformNames.emplace(platform.code, platform.name);
  }
  // The facts are needed only for rows that have listings. With none on the page addListingFields
  // is never called, so the empty map goes unused there.
  const auto stores = storeListings.empty() ? std::map<std::string, listings::StoreFacts>{}
                                            : listings::storeFacts(*connection, caller.tenantId);
  // The summary scope stands in for the filter when game, status row and health are the sole
  // narrowing; otherwise the full filter is totalled.
  const auto totals = query.summary
                          ? store.summaryTotals(*query.summary, formatUtc(services.clock()))
                          : store.totals(query.filter, formatUtc(services.clock()));
  snapshot.commit();
  json items = json::array();
  for (const auto& row : rows) {
    auto item = toSummaryJson(row, caller.visibility, dayOf(services.clock()));
    if (const auto found = storeListings.find(row.id); found != storeListings.end()) {
      listings::addListingFields(item, found->second, stores, services.clock());
    }
    if (const auto cover = covers.find(row.id); cover != covers.end())
      item["coverScreenshotId"] = cover->second;
    items.push_back(std::move(item));
  }
  // The total is the count of matching accounts, not the number of rows on this page.
  auto answer = http::listAnswer(std::move(items), totals.count);
  // Has to precede the `online` assignment below, because it replaces `stats` as a whole.
  addFigures(answer, totals, query.statuses, caller.visibility);
  // Accounts approved and not withdrawn, per platform.
  json online = json::array();
  for (const auto& [code, count] : onlineCounts) {
    const auto platform = platformNames.find(code);
    // A platform code missing from the catalogue is shown by the code itself, so its count isn't
    // lost.
    online.push_back({{"channelId", code},
                      {"channelName", platform == platformNames.end() ? code : platform->second},
                      {"count", count}});
  }
  answer["stats"]["online"] = std::move(online);
  return http::Reply::json(answer);
}

http::Reply getAccount(http::Request& request, Services& services) {
  const auto caller = reader(request);
  auto connection = services.database.connect();
  store::Transaction snapshot(*connection, store::TransactionMode::Read);
  const auto account = GameAccountStore(*connection, caller.tenantId).find(request.param("id"));
  if (!account) throw accountNotFound();
  const auto pictures = store::AccountPictureStore(*connection, caller.tenantId).list(account->id);
  const auto kept = store::ListingStore(*connection, caller.tenantId).ofAccounts({account->id});
  // As in the list, the store facts are loaded only if the account has listings; without them the
  // listing fields stay off the record.
  const auto stores = kept.empty() ? std::map<std::string, listings::StoreFacts>{}
                                   : listings::storeFacts(*connection, caller.tenantId);
  snapshot.commit();
  auto record = toJson(*account, caller.visibility, dayOf(services.clock()));
  if (!kept.empty()) listings::addListingFields(record, kept, stores, services.clock());
  auto storeListings = listings::listingsJson(kept, stores);
  json screenshots = json::array();
  for (const auto& picture : pictures) {
    screenshots.push_back({{"id", picture.id}, {"purpose", picture.purpose}});
    // If several pictures are marked as cover, the last one in the store's order is used.
    if (picture.purpose == "cover") record["coverScreenshotId"] = picture.id;
  }
  return http::Reply::json({{"account", std::move(record)},
                            {"listings", std::move(storeListings)},
                            {"screenshots", std::move(screenshots)}});
}

// The game, account type and server must come from the catalogue, the server of that game;
// attribute values of other games are dropped, the others checked against their definitions.
// A game taken from a trading platform and not marked ready yet takes no accounts (those it
// already has, `previousGameId`, stay editable).
void checkCatalogue(store::Connection& connection, GameAccount& account,
                    const json& attributesBefore = json::object(),
                    const std::string& previousGameId = {}) {
  // Runs after applyForm and before the write, since it both refuses the account and may drop
  // attribute values from it.
  store::CatalogStore catalog(connection);
  const auto game = catalog.game(account.gameId);
  if (!game) throw http::ApiError::validation("请选择游戏");
  // An edit that stays on such a game passes because both ids are equal. Creation passes no
  // previous id, and moving an account over from another game passes a different one, so both are
  // refused.
  if (game->status == "enabled" && account.gameId != previousGameId) {
    throw http::ApiError::validation("「" + game->name + "」还在适配中，暂不开放入库");
  }
  // The type is optional and an empty one skips the check; so does an empty server below.
  if (!account.accountType.empty()) {
    bool known = false;
    for (const auto& type : game->accountTypes) {
      known = known || type.value("code", "") == account.accountType;
    }
    if (!known) throw http::ApiError::validation("账号类型不属于该游戏");
  }
  if (!account.serverId.empty()) {
    const auto server = catalog.server(account.serverId);
    // That the server exists is not enough: one of another game is refused too.
    if (!server || server->gameId != account.gameId) {
      throw http::ApiError::validation("区服不属于该游戏");
    }
  }
  checkAttributeValues(account, GameDesign::load(connection, account.gameId), attributesBefore);
}

// One live account per game and login: a second one is refused with the number and status of
// the first (the intake check warns before saving).
void refuseDuplicateLogin(GameAccountStore& store, const GameAccount& account) {
  // The account's own id goes along so that an account being edited is not taken for its own
  // duplicate.
  const auto live = store.liveWithLogin(account.gameId, account.loginAccount, account.id);
  if (!live) return;
  throw http::ApiError(409, "DUPLICATE_ACCOUNT",
                       "该游戏账号已在库，编码 " + live->number + "（" +
                           std::string(saleStatusText(live->status)) + "），不能重复录入");
}

http::Reply createAccount(http::Request& request, Services& services) {
  SealedAccountWrite write(request, services, "account.create");
  // A repeated request gets its earlier reply back here, before anything is built, so it can't
  // create a second account.
  if (write.replayed) return std::move(*write.replayed);
  GameAccount account;
  // Set before sealing: passwordContext is built from the account, and revealPassword opens the
  // password with the context of the stored one, so the two must agree.
  account.id = newId();
  account.tenantId = write.access.tenant->id;
  account.createdBy = write.access.user.id;
  account.createdAt = account.updatedAt = formatUtc(services.clock());
  // The leading `true` marks a creation, which lets a creator enter a cost price without the right
  // to see it.
  const auto password = applyForm(account, write.body, {true, write.visibility.cost});
  checkCatalogue(*write.connection, account);
  if (password) account.passwordSealed = services.secrets.seal(*password, passwordContext(account));
  GameAccountStore store(*write.connection, account.tenantId);
  refuseDuplicateLogin(store, account);
  // Drawn after the last check, so a refused form uses up no number.
  account.number = store.nextNumber();
  store.insert(account);
  // Read back so that the answer shows the stored account. It was inserted just above, hence no
  // test before the dereference.
  const auto saved = store.find(account.id);
  return write.finish(toJson(*saved, write.visibility, dayOf(services.clock())), 201);
}

http::Reply updateAccount(http::Request& request, Services& services) {
  SealedAccountWrite write(request, services, "account.edit");
  if (write.replayed) return std::move(*write.replayed);
  const auto& body = write.body;
  GameAccountStore store(*write.connection, write.access.tenant->id);
  auto account = store.find(request.param("id"));
  if (!account) throw accountNotFound();
  // Must be copied before applyForm alters the account: the edit check, the attribute check and
  // saveChange all compare against the old state.
  const auto before = *account;
  // Settled before the form is applied, so a caller who may not edit, or who holds an outdated
  // version, gets that answer and not a complaint about a form value.
  if (const auto refusal = editRefusal(write.access, before, body.integer("version"))) {
    throw toError(*refusal);
  }
  const auto previousGame = account->gameId;
  const auto password = applyForm(*account, body, {false, write.visibility.cost});
  // Has to stand between applyForm and checkCatalogue. Moving from game A to B with just `gameId`
  // sent would otherwise leave A's server on the account, and the catalogue check would refuse it;
  // a server sent along is kept and checked against B.
  if (account->gameId != previousGame) {
    // A changed game starts without the old game's type and server unless new ones are sent.
    if (!body.has("accountType")) account->accountType.clear();
    if (!body.has("serverId")) account->serverId.clear();
  }
  checkCatalogue(*write.connection, *account, before.gameAttributes, before.gameId);
  // Looked up only when the pair changed, so a price or note edit can't fail over a login that was
  // already stored.
  if (account->gameId != before.gameId || account->loginAccount != before.loginAccount) {
    refuseDuplicateLogin(store, *account);
  }
  // Without a new password the sealed one stays as loaded. Sealing comes before saveChange because
  // the account is moved away there; the has_value flag tells saveChange that the password was
  // replaced.
  if (password)
    account->passwordSealed = services.secrets.seal(*password, passwordContext(*account));
  const auto after =
      saveChange(*write.connection, store, before, std::move(*account), password.has_value(),
                 {"manual", "", write.access.user.id, formatUtc(services.clock())});
  // The version matched at the check above, so an empty result means the account changed between
  // that read and this write.
  if (!after) throw versionConflict();
  return write.finish(toJson(*after, write.visibility, dayOf(services.clock())), 200);
}

http::Reply revealPassword(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "account.credentials");
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  const auto account = GameAccountStore(*connection, access.tenant->id).find(request.param("id"));
  if (!account) throw accountNotFound();
  // No stored password is a 404, one that can't be opened a 500; neither is recorded as a reveal.
  if (!account->passwordSealed) throw http::ApiError::notFound("该账号未保存游戏密码");
  const auto password = services.secrets.open(*account->passwordSealed, passwordContext(*account));
  if (!password) throw http::ApiError(500, "SECRET_UNREADABLE", "游戏密码无法解密，请联系管理员");
  // Recorded and committed before the reply is built: if the record can't be written, the
  // exception keeps the password from being returned.
  store::recordCredentialReveal(*connection, access.tenant->id, account->id, access.user.id,
                                formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::json({{"password", *password}});
}

http::Reply runAction(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  // Looked up before the permission check because the action itself names the right it needs. An
  // unknown action is therefore a 404 whatever the caller's rights.
  const auto action = findAction(request.param("action"));
  if (!action) throw http::ApiError::notFound("不支持该操作");
  auth::require(request, action->permission);
  // Actions may come without a body, which then counts as an empty object.
  const json body = request.body().empty() ? json::object() : request.json();
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  GameAccountStore store(*connection, access.tenant->id);
  auto account = store.find(request.param("id"));
  if (!account) throw accountNotFound();
  const auto before = *account;
  applyAction(*account, *action, body);
  // JsonBody is built only over an object; other JSON simply gives no reason.
  const auto reason = body.is_object() ? http::JsonBody(body).text("reason") : std::nullopt;
  const auto after =
      saveChange(*connection, store, before, std::move(*account), false,
                 {"action", reason.value_or(""), access.user.id, formatUtc(services.clock())});
  // Thrown before the commit, so a conflicting action is not committed.
  if (!after) throw versionConflict();
  const auto answer = toJson(*after, visibilityOf(access), dayOf(services.clock()));
  transaction.commit();
  return http::Reply::json(answer);
}

// One result of a batch change: {id, success, reason, number}.
json batchResult(const std::string& id, const std::string& number,
                 const std::optional<std::string>& failure) {
  // Success is the absence of a failure text, so the two can't contradict each other.
  return {{"id", id}, {"success", !failure}, {"reason", failure.value_or("")}, {"number", number}};
}

// Items [{id, version}] each checked on its own (right, creator, version) and written in its own
// transaction, or every "待上架" and "已上架" account of the distribution tags (voided ones
// excluded; an employee's own only).
http::Reply batchChange(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "account.batch");
  const auto bodyJson = request.json();
  const http::JsonBody body(bodyJson);
  const auto change = readBatchChange(body);
  auto connection = services.database.connect();
  GameAccountStore store(*connection, access.tenant->id);

  // An account to change and the version it was seen at; nullopt when an item came without one.
  struct Target {
    std::string id;
    std::optional<std::int64_t> version;
  };
  std::vector<Target> targets;
  // Tags take precedence: if they are sent, `items` is not read. This form is for price changes,
  // hence the demand for a price mode.
  if (const auto tags = body.texts("distributionTagIds")) {
    if (!change.priceMode) throw http::ApiError::validation("请填写改价方式");
    if (tags->empty()) throw http::ApiError::validation("请选择分发标签");
    // Accounts not yet on sale and not voided; an employee's own only.
    store::AccountFilter filter;
    filter.anyOf["distributionTagId"] = *tags;
    filter.saleStatuses = {std::string(saleStatusCode(SaleStatus::Unlisted)),
                           std::string(saleStatusCode(SaleStatus::Listed))};
    filter.healthNot = std::string(healthCode(Health::Void));
    if (!access.subject.isAdmin) filter.anyOf["createdBy"] = {access.user.id};
    const store::AccountOrder byNumber{"number", store::SortDirection::Ascending};
    store::Transaction snapshot(*connection, store::TransactionMode::Read);
    // A null window lifts the paging, so the change covers the whole match. The versions read here
    // go along, so an account altered before its turn can be recognised in the loop below.
    for (const auto& account : store.list(filter, byNumber, nullptr)) {
      targets.push_back({account.id, account.version});
    }
    snapshot.commit();
  } else {
    const auto* items = body.member("items");
    if (items == nullptr || !items->is_array() || items->empty()) {
      throw http::ApiError::validation("请选择账号");
    }
    for (const auto& item : *items) {
      // A malformed entry fails the whole request, and nothing has been written yet at this point.
      if (!item.is_object()) http::throwMalformedMember("items");
      const http::JsonBody entry(item);
      targets.push_back({entry.text("id").value_or(""), entry.integer("version")});
    }
  }

  json results = json::array();
  // Taken once, so the history entries of one batch share the same time.
  const auto now = formatUtc(services.clock());
  for (const auto& target : targets) {
    // One transaction per account: a failure costs that account its change and leaves those
    // committed earlier in place. A missing account ends its turn without a commit.
    store::Transaction transaction(*connection);
    auto account = store.find(target.id);
    if (!account) {
      results.push_back(batchResult(target.id, "", "账号不存在"));
      continue;
    }
    const auto before = *account;
    std::optional<std::string> failure;
    // The right and version are judged on the freshly loaded account, before the change is tried.
    // Each failure becomes a text in that account's result, and the loop goes on.
    if (const auto refusal = editRefusal(access, before, target.version)) {
      failure = std::string(refusal->message);
    } else {
      failure = applyBatchChange(*account, change);
    }
    // The test of `failure` comes first and keeps a refused account from being saved. The account
    // is passed without a move, unlike in updateAccount, because its id and number are still read
    // below.
    if (!failure && !saveChange(*connection, store, before, *account, false,
                                {"batch", "", access.user.id, now})) {
      failure = std::string(versionConflict().message());
    }
    if (!failure) transaction.commit();
    results.push_back(batchResult(account->id, account->number, failure));
  }
  return http::Reply::json({{"items", std::move(results)}});
}

}  // namespace

// The two routes marked sealedRoute are those whose handlers use SealedAccountWrite; marker and
// handler belong together. The read-only and distribution routes are registered from here too, so
// one call sets up the whole group.
void registerAccountRoutes(http::Router& router, Services& services) {
  router.get("/api/v1/game-accounts", withServices(services, listAccounts));
  router.get("/api/v1/game-accounts/{id}", withServices(services, getAccount));
  router.post("/api/v1/game-accounts", withServices(services, createAccount), jwe::sealedRoute());
  router.patch("/api/v1/game-accounts/{id}", withServices(services, updateAccount),
               jwe::sealedRoute());
  router.patch("/api/v1/game-accounts/batch", withServices(services, batchChange));
  router.post("/api/v1/game-accounts/{id}/actions/{action}", withServices(services, runAction));
  router.post("/api/v1/game-accounts/{id}/credentials/reveal",
              withServices(services, revealPassword));
  registerAccountReadRoutes(router, services);
  registerDistributionRoutes(router, services);
}

}  // namespace lx::game_accounts
