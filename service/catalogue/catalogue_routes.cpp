/*
 * Answers the platform workspace's requests about platform games and about the game configs
 * captured from the trading platforms, and registers the routes and jobs for them. Each handler
 * checks the caller's rights before it opens a connection. The sync handlers place a request and
 * answer with the current sync state, the same state that the lists carry. Handlers that change
 * data do so in one transaction and build their answer inside it, before the commit, so the answer
 * shows exactly what was written.
 */
#include "catalogue/catalogue_routes.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "catalogue/catalogue_sync.h"
#include "catalogue/config_changes.h"
#include "catalogue/sync_accounts.h"
#include "common/ids.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "reference/codes.h"
#include "reference/records.h"
#include "store/catalog_store.h"
#include "store/catalogue_platform_store.h"

namespace lx::catalogue {

namespace {

using nlohmann::json;
using store::PlatformGameRecord;

// Passed both when a code is made from a name and when a free one is sought, so the two steps work
// to the same limit.
constexpr std::size_t kCodeLength = 32;
constexpr std::int64_t kLargestPage = 100;
constexpr std::size_t kLongestKeyword = 64;
constexpr std::size_t kMostMatches = 10;

json orNull(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

json figuresOf(const store::CatalogueSync& sync) {
  // With exceptions turned off, text that is not JSON gives a discarded value, which is no object
  // either. Callers can therefore use value() with a default, which would throw on anything but an
  // object.
  auto figures = json::parse(sync.figures, nullptr, false);
  return figures.is_object() ? figures : json::object();
}

// The sync state of the platform games as every answer of the list carries it.
json platformGamesMeta(store::Connection& connection) {
  const auto sync = store::catalogueSync(connection, kPlatformGamesSync);
  const auto figures = figuresOf(sync);
  const auto counts = store::PlatformGameStore(connection).statusCounts();
  // A status that no game has may be missing from the map, and is then answered as 0.
  const auto count = [&](const char* status) {
    const auto found = counts.find(status);
    return found == counts.end() ? std::int64_t{0} : found->second;
  };
  // count and opened are null when the figures lack them, so the reader can tell an unknown number
  // from a real 0.
  json pangxie = {{"checkedAt", orNull(sync.checkedAt)},
                  {"count", figures.value("count", json(nullptr))},
                  {"opened", figures.value("opened", json(nullptr))},
                  {"error", sync.error},
                  {"warning", sync.warning}};
  return {{"syncing", syncing(sync)},
          {"queued", queued(sync)},
          {"sync", {{"pangxie", pangxie}}},
          {"counts", {{"enabled", count("enabled")}, {"adapted", count("adapted")}}}};
}

std::int64_t enabledTypes(const reference::Game& game) {
  std::int64_t n = 0;
  // Anything but an array counts as no types, and entries that are not objects are skipped. The
  // readiness figures and the check before adapting both use this count, so they cannot disagree.
  if (!game.accountTypes.is_array()) return n;
  for (const auto& type : game.accountTypes) {
    if (type.is_object() && type.value("enabled", false)) ++n;
  }
  return n;
}

// Platform games as answered, with the readiness of the catalogue games they show.
json platformGamesJson(store::Connection& connection, const std::vector<PlatformGameRecord>& rows) {
  std::vector<std::string> gameIds;
  for (const auto& row : rows) {
    if (!row.shownGameId.empty()) gameIds.push_back(row.shownGameId);
  }
  store::PlatformGameStore platformGames(connection);
  // Asked once for all the rows together, as are the captured configs below; only the catalogue
  // game itself is read row by row.
  const auto readiness = platformGames.readiness(gameIds);
  std::map<std::string, std::vector<std::string>> captured;
  for (const auto& [gameId, platform] : store::GameConfigStore(connection).captured()) {
    captured[gameId].push_back(platform + ":publish");
  }
  store::CatalogStore catalog(connection);
  json items = json::array();
  for (const auto& row : rows) {
    json item = {{"id", row.id},
                 {"name", row.name},
                 {"iconUrl", row.iconUrl},
                 {"platformGameId", row.platformGameId},
                 {"opened", row.opened},
                 {"batchImport", row.batchImport ? json(*row.batchImport) : json(nullptr)},
                 {"templateUrl", row.templateUrl},
                 {"templateUpdatedAt", row.templateUpdatedAt},
                 {"panzhiGameId", row.panzhiGameId},
                 {"panzhiGameName", row.panzhiGameName},
                 {"status", row.status},
                 {"gameId", row.shownGameId},
                 {"gameName", row.shownGameName},
                 {"error", row.error}};
    // Rows that show no catalogue game get no readiness member at all, rather than one full of
    // zeros.
    if (!row.shownGameId.empty()) {
      const auto game = catalog.game(row.shownGameId);
      const auto counts = readiness.find(row.shownGameId);
      json configs = json::array();
      // The import entry comes from the platform game's template, the publish entries from
      // captured configs. A row with a template whose game has a captured panzhi config lists
      // "pangxie:import" and "panzhi:publish".
      if (!row.templateUrl.empty()) configs.push_back("pangxie:import");
      // The lookup adds an empty list for a game without captures, which only touches this local
      // map.
      for (const auto& config : captured[row.shownGameId]) configs.push_back(config);
      item["readiness"] = {
          {"accountTypes", game ? enabledTypes(*game) : 0},
          {"servers", counts == readiness.end() ? 0 : counts->second.servers},
          {"attributes", counts == readiness.end() ? 0 : counts->second.attributes},
          {"configs", configs}};
    }
    items.push_back(std::move(item));
  }
  return items;
}

json platformGameJson(store::Connection& connection, const PlatformGameRecord& row) {
  // One row in gives one item out, so index 0 exists. Going through the list function keeps a
  // single game in the same shape as in the list.
  return platformGamesJson(connection, {row})[0];
}

std::int64_t pageNumber(const http::Request& request, const char* name, std::int64_t fallback,
                        std::int64_t most) {
  const auto text = request.query(name);
  // An absent and an empty parameter both mean the fallback. Text that is no whole number, or a
  // number outside 1 to most, is refused and not clamped.
  if (!text || text->empty()) return fallback;
  const auto value = wholeNumber(*text);
  if (!value || *value < 1 || *value > most) {
    // The name is compared only to choose the message: every name other than "page" gets the one
    // about the page size.
    throw http::ApiError::validation(std::string(name) == "page" ? "页码无效" : "每页条数无效");
  }
  return *value;
}

void requireGames(http::Request& request) {
  // Checked as well as the permission, so that holding the key is not enough outside the platform
  // workspace. The access is already resolved for the second check.
  auth::requirePlatform(request);
  auth::require(request, "games.manage");
}

void requireGamesOrQuickCreate(http::Request& request) {
  auth::requirePlatform(request);
  // Either key is enough here. This wider check guards the list, the matches and enabling; the
  // other actions and the syncs need games.manage.
  auth::requireAny(request, {"games.manage", "platform.catalog.manage"});
}

// ---- platform games ----

http::Reply listPlatformGames(http::Request& request, Services& services) {
  requireGamesOrQuickCreate(request);
  store::PlatformGameFilter filter;
  filter.keyword = trimmed(request.query("keyword").value_or(""));
  // Counted in characters and not with size(), because a Chinese character takes several bytes in
  // UTF-8.
  if (characterCount(filter.keyword) > kLongestKeyword) {
    throw http::ApiError::validation("搜索内容最多 64 个字");
  }
  filter.status = request.query("status").value_or("");
  // The empty text stands for an absent status and must stay in the set, or a list without that
  // parameter would be refused.
  static const std::set<std::string> statuses = {"", "disabled", "enabled", "adapted"};
  if (!statuses.contains(filter.status)) throw http::ApiError::validation("状态无效");
  // Only "1" turns the filter on; any other value, "true" included, leaves it off.
  filter.opened = request.query("opened").value_or("") == "1";
  filter.batchImport = request.query("batchImport").value_or("") == "1";
  const auto page = pageNumber(request, "page", 1, 1000000);
  const auto pageSize = pageNumber(request, "pageSize", 20, kLargestPage);
  filter.limit = pageSize;
  // Pages count from 1, so page 3 of 20 starts at offset 40. The limits on both values keep the
  // product far from overflow: at most 999999 × 100.
  filter.offset = (page - 1) * pageSize;
  auto connection = services.database.connect();
  store::PlatformGameStore platformGames(*connection);
  auto answer = platformGamesMeta(*connection);
  answer["items"] = platformGamesJson(*connection, platformGames.list(filter));
  answer["total"] = platformGames.count(filter);
  answer["page"] = page;
  answer["pageSize"] = pageSize;
  return http::Reply::json(answer);
}

http::Reply syncPlatformGames(http::Request& request, Services& services) {
  requireGames(request);
  // Placed before the state is read below, so that the answer can already reflect the request.
  requestSync(services, kPlatformGamesSync);
  auto connection = services.database.connect();
  return http::Reply::json(platformGamesMeta(*connection));
}

PlatformGameRecord platformGameOf(store::Connection& connection, const std::string& id) {
  auto found = store::PlatformGameStore(connection).find(id);
  if (!found) throw http::ApiError::notFound("平台游戏不存在");
  return *found;
}

// A name without its bracketed remarks, for near matches ("原神（官服）" → "原神").
std::string bareName(const std::string& name) {
  // The kinds of bracket are tried in this order, not by their place in the name: "A[1]（x）" is cut
  // at "（" and gives "A[1]". A bracket at the very start does not cut, since nothing would be
  // left, so "【新】原神" stays whole.
  for (const auto* bracket : {"（", "(", "【", "["}) {
    if (const auto at = name.find(bracket); at != std::string::npos && at > 0) {
      return trimmed(name.substr(0, at));
    }
  }
  return trimmed(name);
}

http::Reply panzhiMatches(http::Request& request, Services& services) {
  requireGamesOrQuickCreate(request);
  auto connection = services.database.connect();
  const auto game = platformGameOf(*connection, request.param("id"));
  const auto panzhi = store::panzhiGames(*connection);
  // Both sides are compared without their remarks: for "原神（官服）" the wanted text is "原神", which is
  // also found in "原神国际服".
  const auto wanted = bareName(game.name);
  json exact = json::array();
  json near = json::array();
  for (const auto& candidate : panzhi) {
    // Whole names are compared here, remarks included, and a hit skips the near test so that no
    // candidate is listed twice.
    if (candidate.name == game.name) {
      exact.push_back({{"id", candidate.gameId}, {"name", candidate.name}, {"exact", true}});
      continue;
    }
    const auto bare = bareName(candidate.name);
    // Containment counts in either direction. Empty text is contained in every name, so without
    // the two emptiness tests a blank name would match everything.
    if (!wanted.empty() && !bare.empty() &&
        (bare.find(wanted) != std::string::npos || wanted.find(bare) != std::string::npos)) {
      near.push_back({{"id", candidate.gameId}, {"name", candidate.name}, {"exact", false}});
    }
  }
  // Exact matches come first and are not cut off; near ones only fill up to the limit. With 3
  // exact and 12 near matches, 3 and 7 are answered.
  json items = exact;
  for (auto& match : near) {
    if (items.size() >= kMostMatches) break;
    items.push_back(std::move(match));
  }
  // ready is false when there are no panzhi games to search at all, which the caller could not
  // tell from a search without matches.
  return http::Reply::json({{"items", items}, {"ready", !panzhi.empty()}});
}

std::string panzhiIdOf(const http::JsonBody& body) {
  auto id = trimmed(body.text("panzhiGameId").value_or(""));
  // An absent or blank id passes, because all_of holds for empty text, and comes back empty. Sent
  // with the panzhi action it clears the stored id. Only ASCII digits are allowed, and an id of
  // more than 20 gets the same message.
  if (id.size() > 20 ||
      !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw http::ApiError::validation("盼之游戏 ID 只能是数字");
  }
  return id;
}

// Links a platform game to the catalogue game of the same name, or makes one with its name and
// icon; answers the linked game's id.
std::string linkGame(store::Connection& connection, const PlatformGameRecord& platformGame,
                     const std::string& now) {
  store::PlatformGameStore platformGames(connection);
  // An existing game is reused as it stands: its icon, code and status are not touched. Only a
  // game made below starts as enabled.
  if (const auto same = platformGames.gameNamed(platformGame.name)) return *same;
  store::CatalogStore catalog(connection);
  reference::Game game;
  game.id = newId();
  game.name = platformGame.name;
  game.iconUrl = platformGame.iconUrl;
  game.status = "enabled";
  // The code must be free at the time of the insert, so both steps belong in the caller's
  // transaction.
  game.code =
      reference::freeCode(reference::codeFromName(game.name, kCodeLength), "GAME", kCodeLength,
                          [&](const std::string& code) { return catalog.gameCodeTaken(code, ""); });
  catalog.insertGame(game, now);
  return game.id;
}

// The catalogue game follows its platform game's lifecycle (`enabled` until adapted).
void markGame(store::Connection& connection, const std::string& gameId, const std::string& status,
              const std::string& now) {
  store::CatalogStore catalog(connection);
  auto game = catalog.game(gameId);
  // A missing game is passed over silently, and one that already has the status is not written
  // again.
  if (!game || game->status == status) return;
  game->status = status;
  catalog.updateGame(*game, now);
}

http::Reply platformGameAction(http::Request& request, Services& services) {
  const auto action = request.param("action");
  // The action decides which right is needed, so it is looked at first. Enabling is open to more
  // users than the other two actions.
  if (action == "enable") {
    requireGamesOrQuickCreate(request);
  } else if (action == "panzhi" || action == "adapt") {
    requireGames(request);
  } else {
    throw http::ApiError::notFound("不支持的操作");
  }
  const http::JsonBody body(request.json());
  const auto now = formatUtc(services.clock());
  auto connection = services.database.connect();
  // Opened before the game is read, so the status tested below and the update belong together. Any
  // error thrown on the way skips the commit.
  store::Transaction transaction(*connection);
  auto game = platformGameOf(*connection, request.param("id"));
  if (action == "enable") {
    // Only a disabled game can be enabled, so a repeated request cannot link it a second time.
    if (game.status != "disabled") throw http::ApiError::conflict("该游戏已启用");
    game.panzhiGameId = panzhiIdOf(body);
    game.gameId = linkGame(*connection, game, now);
    // A game made here waits for its adaptation; a game of the catalogue linked by its name
    // keeps what it is (its accounts stay open), and one already adapted makes this one ready.
    const auto linked = store::CatalogStore(*connection).game(game.gameId);
    // If the linked game is already adapted, this platform game skips the waiting step; in every
    // other case it starts as enabled. The linked game itself is not changed on this path.
    game.status = linked && linked->status == "adapted" ? "adapted" : "enabled";
  } else if (game.status == "disabled") {
    // Both remaining actions need an enabled game, since it is enabling that fills in gameId.
    throw http::ApiError::conflict("请先启用该游戏");
  } else if (action == "panzhi") {
    game.panzhiGameId = panzhiIdOf(body);
  } else {
    // The catalogue game may have gone since the link was made, so it is looked up again instead
    // of relying on the stored id.
    const auto linked = store::CatalogStore(*connection).game(game.gameId);
    if (!linked) throw http::ApiError::conflict("关联的游戏已不存在，请重新启用");
    // At least one enabled account type is needed before a game may count as adapted. Types that
    // exist but are switched off do not help.
    if (enabledTypes(*linked) == 0) {
      throw http::ApiError::conflict("「" + linked->name +
                                     "」还没有启用的账号类型，请先设置账号类型");
    }
    game.status = "adapted";
    // Carries the new status over to the catalogue game, in the same transaction, so that the two
    // cannot drift apart here.
    markGame(*connection, game.gameId, game.status, now);
  }
  // An action that got this far replaces any error noted on the game earlier.
  game.error.clear();
  game.updatedAt = now;
  store::PlatformGameStore(*connection).update(game);
  // Read back because the answer uses the shown game's id and name, which the local record still
  // holds as they were before linking.
  const auto stored = platformGameOf(*connection, game.id);
  auto answer = platformGameJson(*connection, stored);
  transaction.commit();
  // Logged after the commit, so the log names only actions that were really stored.
  services.log.info("platform game " + game.platformGameId + ": " + action);
  return http::Reply::json(answer);
}

// ---- game configs ----

json configMeta(store::Connection& connection) {
  const auto sync = store::catalogueSync(connection, kGameConfigsSync);
  const auto figures = figuresOf(sync);
  // Unlike the platform games' sync state, figures not yet known are answered as 0 here, not as
  // null.
  return {{"syncing", syncing(sync)},
          {"queued", queued(sync)},
          {"sync",
           {{"checkedAt", orNull(sync.checkedAt)},
            {"games", figures.value("games", 0)},
            {"failed", figures.value("failed", 0)},
            {"error", sync.error}}}};
}

std::int64_t sizeOf(const json& snapshot, const char* name) {
  // A missing member and one that is no array both count as 0, so an empty snapshot needs no
  // special handling.
  const auto found = snapshot.find(name);
  return found != snapshot.end() && found->is_array() ? static_cast<std::int64_t>(found->size())
                                                      : 0;
}

http::Reply configOverview(http::Request& request, Services& services) {
  requireGames(request);
  auto connection = services.database.connect();
  std::map<std::pair<std::string, std::string>, store::GameConfigState> states;
  store::GameConfigStore configs(*connection);
  for (auto& state : configs.states()) {
    // The key is built from its own copies of the two ids. std::move is only a cast at this point;
    // the record is moved inside emplace, when the key already exists.
    states.emplace(std::pair(state.gameId, state.platform), std::move(state));
  }
  const auto pending = configs.pendingCounts();
  store::CatalogStore catalog(*connection);
  json items = json::array();
  std::map<std::string, std::size_t> rowOf;
  for (const auto& platformGame : store::PlatformGameStore(*connection).linked()) {
    // Several platform games may link to the same catalogue game, which must give one row. The map
    // keeps the row's index: the first game gets 0, and a second platform game linked to it finds
    // 0 again and adds nothing. An index is kept and not a reference, because push_back can move
    // the items.
    auto [at, added] = rowOf.try_emplace(platformGame.gameId, items.size());
    if (added) {
      items.push_back({{"gameId", platformGame.gameId},
                       {"gameName", platformGame.shownGameName},
                       {"platforms", json::object()}});
    }
    auto& platforms = items[at->second]["platforms"];
    // pangxie is listed for every linked game, panzhi only when its id is set. Two platform games
    // of one row write the same figures for a code, as these depend on the game and the code
    // alone.
    std::vector<std::string> codes = {"pangxie"};
    if (!platformGame.panzhiGameId.empty()) codes.emplace_back("panzhi");
    for (const auto& code : codes) {
      const auto key = std::pair(platformGame.gameId, code);
      const auto state = states.find(key);
      json snapshot = json::object();
      if (state != states.end() && state->second.snapshot) {
        // A snapshot that cannot be read is treated like one not captured yet, so one damaged
        // record gives zeros instead of failing the whole overview.
        snapshot = json::parse(*state->second.snapshot, nullptr, false);
        if (!snapshot.is_object()) snapshot = json::object();
      }
      const auto waiting = pending.find(key);
      platforms[code] = {
          {"capturedAt", state == states.end() ? json(nullptr) : orNull(state->second.capturedAt)},
          {"fields", sizeOf(snapshot, "fields")},
          {"servers", sizeOf(snapshot, "servers")},
          {"shots", sizeOf(snapshot, "shots")},
          {"error", state == states.end() ? std::string() : state->second.error},
          {"pending", waiting == pending.end() ? 0 : waiting->second}};
    }
  }
  auto answer = configMeta(*connection);
  answer["items"] = items;
  return http::Reply::json(answer);
}

http::Reply syncConfigs(http::Request& request, Services& services) {
  requireGames(request);
  requestSync(services, kGameConfigsSync);
  auto connection = services.database.connect();
  return http::Reply::json(configMeta(*connection));
}

std::string platformParam(const http::Request& request) {
  const auto& platform = request.param("platform");
  // Other names end here as not found, so the handlers below pass only these two on to the store.
  if (platform != "pangxie" && platform != "panzhi") {
    throw http::ApiError::notFound("交易平台不存在");
  }
  return platform;
}

json detailJson(store::Connection& connection, const std::string& gameId,
                const std::string& platform) {
  const auto game = store::CatalogStore(connection).game(gameId);
  // Only a missing game is an error. A game without a captured state is answered with a null time
  // and snapshot and empty texts.
  if (!game) throw http::ApiError::notFound("游戏不存在");
  store::GameConfigStore configs(connection);
  const auto state = configs.state(gameId, platform);
  json changes = json::array();
  for (const auto& c : configs.changes(gameId, platform)) {
    changes.push_back({{"id", c.id},
                       {"kind", c.kind},
                       {"status", c.status},
                       {"fieldKey", c.fieldKey},
                       {"fieldLabel", c.fieldLabel},
                       {"before", c.before},
                       {"after", c.after},
                       {"result", c.result},
                       {"detectedAt", c.detectedAt},
                       {"resolvedAt", orNull(c.resolvedAt)}});
  }
  json snapshot = nullptr;
  if (state && state->snapshot) {
    snapshot = json::parse(*state->snapshot, nullptr, false);
    // A discarded value cannot be written out as JSON, so null takes its place. Unlike the
    // overview, any JSON that parses is passed on, object or not.
    if (snapshot.is_discarded()) snapshot = nullptr;
  }
  return {{"gameName", game->name},
          {"state",
           {{"capturedAt", state ? orNull(state->capturedAt) : json(nullptr)},
            {"platformGameId", state ? state->platformGameId : std::string()},
            {"error", state ? state->error : std::string()},
            {"snapshot", snapshot},
            {"changes", changes}}}};
}

http::Reply configDetail(http::Request& request, Services& services) {
  requireGames(request);
  // Checked before the connection is opened, so a wrong platform name costs no store access.
  const auto platform = platformParam(request);
  auto connection = services.database.connect();
  return http::Reply::json(detailJson(*connection, request.param("gameId"), platform));
}

http::Reply resolveChanges(http::Request& request, Services& services) {
  requireGames(request);
  const auto platform = platformParam(request);
  const auto action = request.param("action");
  if (action != "apply" && action != "ignore") throw http::ApiError::notFound("不支持的操作");
  const http::JsonBody body(request.json());
  const auto ids = body.texts("ids").value_or(std::vector<std::string>{});
  if (ids.empty()) throw http::ApiError::validation("请选择要处理的变化");
  // A set, so an id sent twice is handled once.
  const std::set<std::string> wanted(ids.begin(), ids.end());
  const auto gameId = request.param("gameId");
  const auto now = formatUtc(services.clock());
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  // Checked before any change is handled, so nothing is applied for a game that is gone.
  if (!store::CatalogStore(*connection).game(gameId)) throw http::ApiError::notFound("游戏不存在");
  store::GameConfigStore configs(*connection);
  for (auto& change : configs.changes(gameId, platform)) {
    // Ids of another game or platform, and changes already resolved, are skipped without an error.
    // Sending the same request again therefore changes nothing more.
    if (!wanted.contains(change.id) || change.status != "pending") continue;
    if (action == "apply") {
      // Works on the same connection and so inside the transaction: if one change fails with an
      // exception, the commit is not reached for any of them.
      change.result = applyChange(*connection, gameId, platform, change, now);
      change.status = "applied";
    } else {
      change.status = "ignored";
    }
    change.resolvedAt = now;
    configs.updateChange(change);
  }
  // Built by the same function as the detail view, so the caller gets the complete new state and
  // need not ask for it again.
  auto answer = detailJson(*connection, gameId, platform);
  transaction.commit();
  return http::Reply::json(answer);
}

}  // namespace

void registerCatalogueRoutes(http::Router& router, Services& services) {
  registerSyncAccountRoutes(router, services);
  // Fits the handlers, which also take the services, to the form the router expects.
  const auto bind = [&services](ServiceHandler handler) { return withServices(services, handler); };
  // The names in braces are those the handlers read with request.param, so renaming one here means
  // renaming it there too.
  router.get("/api/v1/saas/platform-games", bind(listPlatformGames));
  router.post("/api/v1/saas/platform-games/actions/sync", bind(syncPlatformGames));
  router.get("/api/v1/saas/platform-games/{id}/panzhi-matches", bind(panzhiMatches));
  router.post("/api/v1/saas/platform-games/{id}/actions/{action}", bind(platformGameAction));
  router.get("/api/v1/saas/game-configs", bind(configOverview));
  router.post("/api/v1/saas/game-configs/actions/sync", bind(syncConfigs));
  router.get("/api/v1/saas/game-configs/{gameId}/{platform}", bind(configDetail));
  router.post("/api/v1/saas/game-configs/{gameId}/{platform}/actions/{action}",
              bind(resolveChanges));
}

void registerCatalogueJobs(jobs::JobHost& host, Services& services) {
  registerSyncAccountJobs(host, services);
  registerCatalogueSyncJobs(host, services);
}

}  // namespace lx::catalogue
