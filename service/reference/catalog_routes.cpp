/*
 * Serves the catalogue of games and their servers, plus the values platforms use for them. A write
 * checks permission, lays the body over a new or stored record, checks the result against the
 * catalogue and saves it, with the catalogue checks and the save in one transaction. Servers form
 * two levels: an entry without a parent is a region, and one with a parent is a server inside that
 * region. Codes may be left empty and are then derived from the name. Records that accounts use
 * cannot be deleted or given another code.
 */
#include "reference/catalog_routes.h"

#include <map>

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "http/list_query.h"
#include "reference/codes.h"
#include "reference/field_rules.h"
#include "reference/game_rules.h"
#include "store/catalog_store.h"

namespace lx::reference {

namespace {

using nlohmann::json;
using store::CatalogStore;

// This length limits both the codes a user types and those derived from a name.
constexpr std::size_t kCodeLength = 32;
constexpr const char* kCodeMessage = "编码须为 1～32 位大写字母或数字";

http::ApiError gameNotFound() { return http::ApiError::notFound("游戏不存在"); }
http::ApiError serverNotFound() { return http::ApiError::notFound("区服不存在"); }

// --- games ---

void readGames(http::Request& request) { auth::requireList(request, "games"); }

// A body that only reorders or edits the account types is the server screen's change.
void requireGameWrite(http::Request& request, const json& body) {
  auth::requirePlatform(request);
  // A body of just {"accountTypes": [...]} is open to either permission below; adding "name" to it
  // makes two members and calls for games.manage. A body that is not an object also takes the
  // stricter path.
  const bool onlyAccountTypes =
      body.is_object() && body.size() == 1 && body.contains("accountTypes");
  if (onlyAccountTypes) {
    auth::requireAny(request, {"games.manage", "game-servers.manage"});
  } else {
    auth::require(request, "games.manage");
  }
}

// Lays the body over the game, and members that are missing keep their present value. The name
// alone is demanded on creation; on an update it is checked when sent. Code rules that need the
// catalogue are left to settleGameCode, which must run afterwards.
void applyGame(Game& game, const http::JsonBody& body, bool creating) {
  if (creating || body.has("name")) game.name = requiredText(body, "name", "名称", 64);
  if (const auto code = body.text("code")) {
    // An empty code passes on purpose, as settleGameCode takes it as a request to derive one.
    if (!code->empty() && !validCode(*code, kCodeLength))
      throw http::ApiError::validation(kCodeMessage);
    game.code = *code;
  }
  game.vendor = textOr(body, "vendor", "所属厂商", 32, game.vendor);
  game.displayName = textOr(body, "displayName", "显示名称", 64, game.displayName);
  if (const auto icon = body.text("iconUrl")) {
    game.iconUrl = checkedPicture(*icon, iconRule(), game.iconUrl);
  }
  if (const auto cover = body.text("coverUrl")) {
    game.coverUrl = checkedPicture(*cover, coverRule(), game.coverUrl);
  }
  // value_or falls back just when the member is missing, so an explicit false, or a sortOrder of 0
  // below, replaces the old value.
  game.enabled = body.flag("enabled").value_or(game.enabled);
  game.sortOrder = body.integer("sortOrder").value_or(game.sortOrder);
  if (const auto* settings = body.member("fieldSettings")) {
    game.fieldSettings = normalizedFieldSettings(*settings);
  }
  if (const auto* types = body.member("accountTypes")) {
    game.accountTypes = normalizedAccountTypes(*types);
  }
}

// An empty code is derived from the name; a given one must be free, and the code of a game that
// accounts use stays.
void settleGameCode(CatalogStore& catalog, Game& game, const std::optional<Game>& before) {
  // Clearing the code counts as a change too: going from "ABC" to "" on a used game is refused
  // here, before a new code could be derived below. The usage query runs just when the code
  // differs.
  if (before && game.code != before->code && catalog.gameInUse(game.id)) {
    throw http::ApiError::conflict("已有账号使用该游戏，编码不能修改");
  }
  // An update that keeps its code also comes through this check, so the game's own id is passed
  // along with the code.
  const auto taken = [&](const std::string& code) { return catalog.gameCodeTaken(code, game.id); };
  if (game.code.empty()) {
    game.code = freeCode(codeFromName(game.name, kCodeLength), "GAME", kCodeLength, taken);
  } else if (taken(game.code)) {
    throw http::ApiError::conflict("游戏编码已被使用");
  }
}

http::Reply listGames(http::Request& request, Services& services) {
  readGames(request);
  // The callback returns the page of games together with the count for the same list parameters,
  // both read over one connection.
  return answerList(services, http::readList(request, CatalogStore::gameList(), true),
                    [](store::Connection& connection, const store::ListParams& params) {
                      CatalogStore catalog(connection);
                      return std::pair(toJsonList(catalog.games(params)),
                                       catalog.countGames(params));
                    });
}

http::Reply getGame(http::Request& request, Services& services) {
  readGames(request);
  auto connection = services.database.connect();
  const auto game = CatalogStore(*connection).game(request.param("id"));
  if (!game) throw gameNotFound();
  return http::Reply::json(toJson(*game));
}

http::Reply createGame(http::Request& request, Services& services) {
  requireGameWrite(request, request.json());
  const http::JsonBody body(request.json());
  Game game;
  // The id must be set before settleGameCode, which passes it to the check for taken codes.
  game.id = newId();
  applyGame(game, body, true);
  const auto now = formatUtc(services.clock());
  auto connection = services.database.connect();
  // The code check, the insert and the read-back share this transaction. An exception from one of
  // them leaves the function before the commit.
  store::Transaction transaction(*connection);
  CatalogStore catalog(*connection);
  settleGameCode(catalog, game, std::nullopt);
  catalog.insertGame(game, now);
  auto stored = catalog.game(game.id);
  transaction.commit();
  return http::Reply::json(toJson(*stored), 201);
}

http::Reply updateGame(http::Request& request, Services& services) {
  requireGameWrite(request, request.json());
  const http::JsonBody body(request.json());
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  CatalogStore catalog(*connection);
  auto game = catalog.game(request.param("id"));
  if (!game) throw gameNotFound();
  // This copy must be taken before applyGame changes the game, or settleGameCode would compare the
  // new code with itself and miss a change.
  const auto before = game;
  applyGame(*game, body, false);
  settleGameCode(catalog, *game, before);
  catalog.updateGame(*game, formatUtc(services.clock()));
  // The reply is built from the stored row rather than the edited object, and the row is read
  // before the commit.
  auto stored = catalog.game(game->id);
  transaction.commit();
  return http::Reply::json(toJson(*stored));
}

http::Reply deleteGame(http::Request& request, Services& services) {
  auth::requirePlatform(request);
  auth::require(request, "games.manage");
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  CatalogStore catalog(*connection);
  // Existence is checked first, so an unknown id gives a 404 and not an empty success.
  if (!catalog.game(request.param("id"))) throw gameNotFound();
  if (catalog.gameInUse(request.param("id"))) {
    throw http::ApiError::conflict("已有账号使用该游戏，不能删除，请改为停用");
  }
  catalog.deleteGame(request.param("id"));
  transaction.commit();
  return http::Reply::noContent();
}

// --- game servers ---

void readServers(http::Request& request) { auth::requireList(request, "game-servers"); }

void requireServerWrite(http::Request& request) {
  auth::requirePlatform(request);
  auth::require(request, "game-servers.manage");
}

// Works like applyGame, with missing members keeping their values. It looks at the body alone;
// whether the game and the parent exist is for checkServer, which must follow before the save.
void applyServer(GameServer& server, const http::JsonBody& body, bool creating) {
  if (creating || body.has("name")) server.name = requiredText(body, "name", "名称", 64);
  if (const auto code = body.text("code")) {
    if (!code->empty() && !validCode(*code, kCodeLength))
      throw http::ApiError::validation(kCodeMessage);
    server.code = *code;
  }
  // A new server must name its game. An update may leave gameId out and keep the old one, but
  // sending it empty is refused.
  if (creating || body.has("gameId")) {
    server.gameId = body.text("gameId").value_or("");
    if (server.gameId.empty()) throw http::ApiError::validation("请选择所属游戏");
  }
  // An empty parentId is meaningful: it turns the entry into a region, whereas leaving the member
  // out keeps the present parent.
  if (const auto parent = body.text("parentId")) server.parentId = *parent;
  server.enabled = body.flag("enabled").value_or(server.enabled);
  server.selectable = body.flag("selectable").value_or(server.selectable);
  server.sortOrder = body.integer("sortOrder").value_or(server.sortOrder);
  server.platforms = platformFlagsOr(body, "platforms", server.platforms);
}

// The game exists; a parent is a region of the same game; a region with servers stays a region
// of its game; the code is free within the game (an empty one is derived from the name).
void checkServer(CatalogStore& catalog, GameServer& server,
                 const std::optional<GameServer>& before) {
  // An unknown game is a validation error here, since the id comes from the body and not from the
  // path.
  if (!catalog.game(server.gameId)) throw http::ApiError::validation("所属游戏不存在");
  if (!server.parentId.empty()) {
    const auto parent = catalog.server(server.parentId);
    // Requiring a parent that has no parent itself keeps the tree at two levels. If S already
    // stands under region R, a server T may name R but not S. An entry cannot be its own parent
    // either.
    if (!parent || parent->id == server.id || !parent->parentId.empty() ||
        parent->gameId != server.gameId) {
      throw http::ApiError::validation("所属大区无效");
    }
  }
  // A new entry has a fresh id and so no children; just updates are checked. Moving region R from
  // game A to game B would leave its servers under a parent of another game, and giving R a parent
  // would create a third level.
  if (before && catalog.hasChildServers(server.id)) {
    if (!server.parentId.empty())
      throw http::ApiError::validation("该大区下还有服务器，不能设为服务器");
    if (server.gameId != before->gameId)
      throw http::ApiError::validation("该大区下还有服务器，不能更换所属游戏");
  }
  // The usage rule comes before the derivation below, so emptying the code of a used server is
  // refused rather than replaced by a derived one.
  if (before && server.code != before->code && catalog.serverInUse(server.id)) {
    throw http::ApiError::conflict("已有账号使用该区服，编码不能修改");
  }
  // The game id is the one after the edit, so a server moved to another game has its unchanged
  // code checked against the codes there.
  const auto taken = [&](const std::string& code) {
    return catalog.serverCodeTaken(server.gameId, code, server.id);
  };
  if (server.code.empty()) {
    server.code = freeCode(codeFromName(server.name, kCodeLength), "S", kCodeLength, taken);
  } else if (taken(server.code)) {
    throw http::ApiError::conflict("同一游戏内编码不能重复");
  }
}

http::Reply listServers(http::Request& request, Services& services) {
  readServers(request);
  return answerList(services, http::readList(request, CatalogStore::serverList(), true),
                    [](store::Connection& connection, const store::ListParams& params) {
                      CatalogStore catalog(connection);
                      return std::pair(toJsonList(catalog.servers(params)),
                                       catalog.countServers(params));
                    });
}

http::Reply getServer(http::Request& request, Services& services) {
  readServers(request);
  auto connection = services.database.connect();
  const auto server = CatalogStore(*connection).server(request.param("id"));
  if (!server) throw serverNotFound();
  return http::Reply::json(toJson(*server));
}

http::Reply createServer(http::Request& request, Services& services) {
  requireServerWrite(request);
  const http::JsonBody body(request.json());
  GameServer server;
  server.id = newId();
  // The body is checked before a connection is opened, so a faulty one is refused without touching
  // the database.
  applyServer(server, body, true);
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  CatalogStore catalog(*connection);
  // checkServer takes the server by reference and may fill in its code, so it has to run before
  // the insert and before the reply, which is built from this same object.
  checkServer(catalog, server, std::nullopt);
  catalog.insertServer(server, formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::json(toJson(server), 201);
}

http::Reply updateServer(http::Request& request, Services& services) {
  requireServerWrite(request);
  const http::JsonBody body(request.json());
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  CatalogStore catalog(*connection);
  const auto before = catalog.server(request.param("id"));
  if (!before) throw serverNotFound();
  // The edit works on a copy, which leaves the stored state in "before" for comparing code and
  // game.
  GameServer server = *before;
  applyServer(server, body, false);
  checkServer(catalog, server, before);
  catalog.updateServer(server, formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::json(toJson(server));
}

http::Reply deleteServer(http::Request& request, Services& services) {
  requireServerWrite(request);
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  CatalogStore catalog(*connection);
  if (!catalog.server(request.param("id"))) throw serverNotFound();
  // Nothing that accounts stand on goes: a region keeps its servers, a used server stays.
  if (catalog.hasChildServers(request.param("id"))) {
    throw http::ApiError::conflict("该大区下还有服务器，请先删除或停用其中的服务器");
  }
  // Use by accounts is asked about after the check for child servers, so a region with servers
  // gets the message about those first.
  if (catalog.serverInUse(request.param("id"))) {
    throw http::ApiError::conflict("已有账号使用该区服，不能删除，请改为停用");
  }
  catalog.deleteServer(request.param("id"));
  transaction.commit();
  return http::Reply::noContent();
}

// {items: [{platform, platformName, method, accountTypes: {code: [..]}, servers: {id: [..]}}]}
http::Reply platformValues(http::Request& request, Services& services) {
  // Either permission is enough for this read.
  auth::requireAny(request, {"game-servers.view", "platform.catalog.view"});
  const auto gameId = request.query("gameId").value_or("");
  if (gameId.empty()) throw http::ApiError::validation("请选择游戏");
  auto connection = services.database.connect();
  CatalogStore catalog(*connection);
  if (!catalog.game(gameId)) throw gameNotFound();
  // The map finds a platform's group by key but sorts its keys, so the order in which platforms
  // first appear is kept in a separate array.
  std::map<std::string, json> sets;
  json order = json::array();
  for (const auto& value : catalog.platformValues(gameId)) {
    // try_emplace adds an entry just for a platform not yet seen, so the header fields are written
    // once. Rows for platforms B, A, B give two items, B then A, with both B rows gathered in the
    // first.
    auto [it, added] = sets.try_emplace(value.platform);
    if (added) {
      it->second = {{"platform", value.platform},
                    {"platformName", value.platformName},
                    {"method", value.method},
                    {"accountTypes", json::object()},
                    {"servers", json::object()}};
      order.push_back(value.platform);
    }
    // A target other than "server" is filed under accountTypes. The entry for a new targetKey
    // starts as JSON null, and push_back turns it into an array.
    auto& group = it->second[value.target == "server" ? "servers" : "accountTypes"];
    group[value.targetKey].push_back(
        {{"key", value.key}, {"label", value.label}, {"value", value.value}});
  }
  json items = json::array();
  // Each name in the order array was added along with its map entry, so this lookup finds a filled
  // group. A game without values answers with an empty items array.
  for (const auto& platform : order) items.push_back(sets[platform.get<std::string>()]);
  return http::Reply::json({{"items", items}});
}

}  // namespace

void registerCatalogRoutes(http::Router& router, Services& services) {
  // Adapts handlers that take the request and the services to the form the router accepts.
  const auto bind = [&services](ServiceHandler handler) { return withServices(services, handler); };
  router.get("/api/v1/games", bind(listGames));
  router.post("/api/v1/games", bind(createGame));
  router.get("/api/v1/games/{id}", bind(getGame));
  router.patch("/api/v1/games/{id}", bind(updateGame));
  router.del("/api/v1/games/{id}", bind(deleteGame));
  router.get("/api/v1/game-servers", bind(listServers));
  router.post("/api/v1/game-servers", bind(createServer));
  // This fixed path also fits the {id} pattern of the next line, so it is registered first.
  router.get("/api/v1/game-servers/platform-values", bind(platformValues));
  router.get("/api/v1/game-servers/{id}", bind(getServer));
  router.patch("/api/v1/game-servers/{id}", bind(updateServer));
  router.del("/api/v1/game-servers/{id}", bind(deleteServer));
}

}  // namespace lx::reference
