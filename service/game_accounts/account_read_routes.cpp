/*
 * Answers three GET routes that look at accounts without changing them. The intake check searches
 * the caller's tenant for a game and login and splits the hits into one live account and a
 * history. The other two load a single account through readAccount, which puts the tenant and
 * permission checks before the lookup. From there one builds the public product data out of the
 * game's attribute definitions, and the other traces values to their origin through the change
 * history. What the latter shows of costs and logins follows the caller's Visibility.
 */
#include "game_accounts/account_read_routes.h"

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "common/money.h"
#include "common/text.h"
#include "game_accounts/account.h"
#include "game_accounts/account_changes.h"
#include "game_accounts/account_reader.h"
#include "game_accounts/display_texts.h"
#include "http/api_error.h"
#include "store/account_change_store.h"
#include "store/game_account_store.h"
#include "store/picture_store.h"

namespace lx::game_accounts {

namespace {

using nlohmann::json;
using store::GameAccountStore;

// Bounds the rows fetched, the active account included: if one of 50 rows becomes `active`, the
// history holds 49.
constexpr std::int64_t kIntakeHistoryLimit = 50;

// Only void and sold accounts are out of the running; one with another health problem is still
// live.
bool isLive(const GameAccount& account) {
  return account.health != Health::Void && account.status != SaleStatus::Sold;
}

// GET /game-accounts/intake-check?gameId=&loginAccount=: a live account of the game with that
// login, and the earlier ones, newest first.
http::Reply intakeCheck(http::Request& request, Services& services) {
  const auto& access = auth::requireAny(request, {"account.create", "account.edit"});
  const auto gameId = std::string(trimmed(request.query("gameId").value_or("")));
  const auto login = std::string(trimmed(request.query("loginAccount").value_or("")));
  json answer = {{"active", nullptr}, {"history", json::array()}};
  // A blank game or login gets the empty answer before a connection is opened, so an editor may
  // ask while the form is half filled.
  if (gameId.empty() || login.empty()) return http::Reply::json(answer);
  auto connection = services.database.connect();
  store::AccountFilter filter;
  filter.anyOf["gameId"] = {gameId};
  filter.loginAccount = login;
  const store::PageWindow window{kIntakeHistoryLimit, 0};
  const auto accounts =
      GameAccountStore(*connection, access.tenant->id).list(filter, store::AccountOrder{}, &window);
  for (const auto& account : accounts) {
    // The first live row becomes `active`. A further live row fails the is_null test and goes to
    // the history with the rest.
    if (answer["active"].is_null() && isLive(account)) {
      answer["active"] = {{"number", account.number}, {"status", saleStatusText(account.status)}};
      continue;
    }
    answer["history"].push_back({{"id", account.id},
                                 {"number", account.number},
                                 {"status", saleStatusText(account.status)},
                                 {"accountStatus", healthText(account.health)}});
  }
  return http::Reply::json(answer);
}

// An account together with the access it was read under. `access` is a reference obtained from the
// request, so a ReadAccount must not outlive that request.
struct ReadAccount {
  const auth::Access& access;
  GameAccount account;
};

// Permission is settled before the lookup, so a caller without the right gets the same refusal
// whether or not the id exists.
ReadAccount readAccount(http::Request& request, store::Connection& connection) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "account.view");
  auto account = GameAccountStore(connection, access.tenant->id).find(request.param("id"));
  if (!account) throw http::ApiError::notFound("账号不存在");
  return {access, std::move(*account)};
}

// GET /game-accounts/{id}/public-product: the listing texts and the values of the game's
// enabled public attributes (pictures excepted) that the account has, and its product pictures.
http::Reply publicProduct(http::Request& request, Services& services) {
  auto connection = services.database.connect();
  const auto read = readAccount(request, *connection);
  const auto& account = read.account;
  const auto design = GameDesign::load(*connection, account.gameId);
  json attributes = json::array();
  // The loop runs over the definitions, not the account's values: the answer follows the design's
  // order, and a value without a definition is left out.
  for (const auto& definition : design.definitions) {
    if (!definition.enabled || !definition.isPublic || definition.valueType == "image") continue;
    const auto value = account.gameAttributes.find(definition.id);
    if (value == account.gameAttributes.end() || value->is_null()) continue;
    // Null and the empty string count as "not filled in"; 0 and false are real values and stay in.
    if (value->is_string() && value->get<std::string>().empty()) continue;
    attributes.push_back({{"label", definition.label},
                          {"displayValue", design.displayText(definition.id, *value)},
                          {"unit", definition.unit}});
  }
  // The product pictures: the cover and the detail pictures, in the account's order.
  json screenshots = json::array();
  for (const auto& picture :
       store::AccountPictureStore(*connection, account.tenantId).list(account.id)) {
    // Pictures kept for other purposes don't leave through this route.
    if (picture.purpose != "cover" && picture.purpose != "product_detail") continue;
    screenshots.push_back({{"id", picture.id}, {"purpose", picture.purpose}});
  }
  return http::Reply::json({{"productTitle", account.productTitle},
                            {"productDescription", account.productDescription},
                            {"attributes", std::move(attributes)},
                            {"screenshots", std::move(screenshots)}});
}

// GET /game-accounts/{id}/data-sources: how the account was entered, where its tracked values
// came from, and its change history. Cost values only with `account.cost`; logins the reader
// may not see stay hidden in the history too.
http::Reply dataSources(http::Request& request, Services& services) {
  auto connection = services.database.connect();
  const auto read = readAccount(request, *connection);
  const auto& account = read.account;
  const auto visibility = visibilityOf(read.access);
  DisplayNames names(*connection, account.tenantId);
  const auto history =
      store::AccountChangeStore(*connection, account.tenantId).forAccount(account.id);

  // Takes the first match, so it counts on forAccount listing the newest change first. The pointer
  // leads into `history`, which must stay unmodified while it is in use.
  const auto latestChange = [&](std::string_view field) -> const store::AccountChange* {
    for (const auto& change : history) {
      if (change.field == field) return &change;
    }
    return nullptr;
  };
  json fields = json::array();
  const auto addField = [&](std::string_view field, std::string_view label, std::string value) {
    json entry = {
        {"field", field}, {"label", label}, {"value", value}, {"source", ""}, {"at", nullptr}};
    // Three cases: a recorded change gives its source and time; a value never changed is credited
    // to the account's entry; a value that is empty and never changed keeps source "" and time
    // null.
    if (const auto* change = latestChange(field)) {
      entry["source"] = change->source;
      entry["at"] = change->createdAt;
    } else if (!value.empty()) {
      entry["source"] = account.dataSource;
      entry["at"] = account.createdAt;
    }
    fields.push_back(std::move(entry));
  };
  // The cost entry is left out altogether, since even its source and time would show that a cost
  // was recorded.
  if (visibility.cost) {
    addField(kCostField, "回收价", account.costPrice ? formatMoney(*account.costPrice) : "");
  }
  addField("acquiredAt", "真实入库时间", account.acquiredAt.value_or(""));

  json changes = json::array();
  const bool showsLogin = visibility.showsLogin(account);
  // The two restricted fields are treated differently. A cost change disappears for a reader
  // without the right, while a login change stays with operator and time, and both of its values
  // are masked because either one would reveal a login.
  for (const auto& change : history) {
    if (change.field == kCostField && !visibility.cost) continue;
    const bool hidden = change.field == kLoginField && !showsLogin;
    changes.push_back({{"id", change.id},
                       {"field", change.label},
                       {"before", hidden ? std::string(kHiddenLogin) : change.before},
                       {"after", hidden ? std::string(kHiddenLogin) : change.after},
                       {"source", change.source},
                       {"reason", change.reason},
                       {"operator", names.user(change.actorId)},
                       {"createdAt", change.createdAt}});
  }
  const json entry = {{"source", account.dataSource},
                      {"channelName", ""},
                      {"productCode", ""},
                      {"productId", ""},
                      {"syncedAt", nullptr},
                      {"createdBy", names.user(account.createdBy)},
                      {"createdAt", account.createdAt}};
  return http::Reply::json({{"entry", entry},
                            {"fields", std::move(fields)},
                            {"listings", json::array()},
                            {"changes", std::move(changes)},
                            {"issues", json::array()}});
}

}  // namespace

// Called by registerAccountRoutes, so these paths need no registration of their own.
void registerAccountReadRoutes(http::Router& router, Services& services) {
  router.get("/api/v1/game-accounts/intake-check", withServices(services, intakeCheck));
  router.get("/api/v1/game-accounts/{id}/public-product", withServices(services, publicProduct));
  router.get("/api/v1/game-accounts/{id}/data-sources", withServices(services, dataSources));
}

}  // namespace lx::game_accounts
