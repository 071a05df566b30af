/*
 * Reads and writes games, their servers and the values that platforms use for them, over a
 * borrowed connection. Paged lists and their counts build conditions from the same ListColumns, so
 * a total matches the filters of its page. JSON fields are stored as text and come back with a
 * fixed type, and a server without a parent is NULL in the table but an empty string in the
 * record. Deletes clear dependent rows in a set order, and don't ask gameInUse or serverInUse
 * themselves.
 */
#include "store/catalog_store.h"

#include "store/list_sql.h"

namespace lx::store {

namespace {

using nlohmann::json;

// Stops before FROM, unlike a complete query, because selectRows takes the table as a separate
// argument; the lookups by id add it themselves.
constexpr std::string_view kGameSelect =
    "SELECT id, name, code, vendor, icon_url, cover_url, display_name, status, enabled,"
    " field_settings, account_types, sort_order, created_at, updated_at";
constexpr std::string_view kServerSelect =
    "SELECT id, game_id, parent_id, name, code, enabled, selectable, sort_order, platforms";

// The fallback serves both as the default and as the type wanted. With an object as fallback,
// {"a":1} is kept, while [] and broken text give the fallback, so callers never meet a JSON value
// of another type.
json parseJson(const std::string& text, json fallback) {
  auto parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded() || parsed.type() != fallback.type()) return fallback;
  return parsed;
}

// The indexes follow kGameSelect, 0 to 13; a new column is best added at the end of both, or each
// later index has to move.
reference::Game readGame(const Row& row) {
  reference::Game game;
  game.id = row.text(0);
  game.name = row.text(1);
  game.code = row.text(2);
  game.vendor = row.text(3);
  game.iconUrl = row.text(4);
  game.coverUrl = row.text(5);
  game.displayName = row.text(6);
  game.status = row.text(7);
  game.enabled = row.boolean(8);
  game.fieldSettings = parseJson(row.text(9), json::object());
  game.accountTypes = parseJson(row.text(10), json::array());
  game.sortOrder = row.integer(11);
  game.createdAt = row.text(12);
  game.updatedAt = row.text(13);
  return game;
}

// A NULL parent becomes an empty string, and orNull turns it back when the server is written.
reference::GameServer readServer(const Row& row) {
  reference::GameServer server;
  server.id = row.text(0);
  server.gameId = row.text(1);
  server.parentId = row.optionalText(2).value_or("");
  server.name = row.text(3);
  server.code = row.text(4);
  server.enabled = row.boolean(5);
  server.selectable = row.boolean(6);
  server.sortOrder = row.integer(7);
  server.platforms = parseJson(row.text(8), json::object());
  return server;
}

// Keeps "no parent" as NULL in the table, which deleteGame's IS NOT NULL test depends on. The
// result is a view into `text`, not a copy, so the string must live until the statement has run.
std::optional<std::string_view> orNull(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

// In each pair the first name is the one a list request uses and the second the column, as
// "createdAt" for created_at. Built once, on the first call, and shared from then on. The default
// order ends in the id, so games with equal sort order and name keep a steady place across pages.
const ListColumns& CatalogStore::gameList() {
  static const ListColumns list(
      {.sort = {{"name", "name"},
                {"code", "code"},
                {"vendor", "vendor"},
                {"enabled", "enabled"},
                {"status", "status"},
                {"sortOrder", "sort_order"},
                {"createdAt", "created_at"}},
       .filters = {{"code", "code"}, {"vendor", "vendor"}, {"status", "status"}},
       .flags = {{"enabled", "enabled"}},
       .search = {"name", "code", "vendor"},
       .defaultOrder = "sort_order, name, id",
       .tieBreak = "id"});
  return list;
}

// Sorting by game first keeps the servers of one game together when no other order is asked for,
// since their sort orders mean little across games.
const ListColumns& CatalogStore::serverList() {
  static const ListColumns list(
      {.sort = {{"gameId", "game_id"},
                {"parentId", "parent_id"},
                {"name", "name"},
                {"code", "code"},
                {"enabled", "enabled"},
                {"selectable", "selectable"},
                {"sortOrder", "sort_order"}},
       .filters = {{"gameId", "game_id"}, {"parentId", "parent_id"}, {"code", "code"}},
       .flags = {{"enabled", "enabled"}, {"selectable", "selectable"}},
       .search = {"name", "code"},
       .defaultOrder = "game_id, sort_order, id",
       .tieBreak = "id"});
  return list;
}

std::optional<reference::Game> CatalogStore::game(std::string_view id) {
  auto query = connection_.prepare(std::string(kGameSelect) + " FROM games WHERE id = ?");
  if (!query.bind(id).next()) return std::nullopt;
  return readGame(query.row());
}

// The conditions pick the rows, the order arranges them and the window cuts out the page. A new
// filter belongs in gameList, where countGames picks it up too.
std::vector<reference::Game> CatalogStore::games(const ListParams& params) {
  auto query =
      selectRows(connection_, kGameSelect, "FROM games", ListSql::conditions(gameList(), params),
                 ListSql::orderBy(gameList(), params), params.window());
  std::vector<reference::Game> list;
  while (query.next()) list.push_back(readGame(query.row()));
  return list;
}

// Leaves out order and window: the count is of all matching games, not of one page.
std::int64_t CatalogStore::countGames(const ListParams& params) {
  return countRows(connection_, "FROM games", ListSql::conditions(gameList(), params));
}

// Compares without lower(), unlike the attribute codes, so letter case is left to the column's own
// comparison. `exceptId` lets a game keep its own code on update.
bool CatalogStore::gameCodeTaken(std::string_view code, std::string_view exceptId) {
  auto query = connection_.prepare("SELECT 1 FROM games WHERE code = ? AND id <> ?");
  return query.bind(code, exceptId).next();
}

// Both times are set from `now`; those in the record are ignored. The two JSON fields are written
// with dump() and should be an object and an array, as readGame replaces other types with empty
// ones.
void CatalogStore::insertGame(const reference::Game& game, std::string_view now) {
  connection_.execute(
      "INSERT INTO games (id, name, code, vendor, icon_url, cover_url, display_name, status,"
      " enabled, field_settings, account_types, sort_order, created_at, updated_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      game.id, game.name, game.code, game.vendor, game.iconUrl, game.coverUrl, game.displayName,
      game.status, game.enabled, game.fieldSettings.dump(), game.accountTypes.dump(),
      game.sortOrder, now, now);
}

// Writes every field but the id and the creation time, so the caller must pass a complete record:
// a field left empty overwrites the stored one. Unlike an attribute's code, a game's code can
// change here.
void CatalogStore::updateGame(const reference::Game& game, std::string_view now) {
  connection_.execute(
      "UPDATE games SET name = ?, code = ?, vendor = ?, icon_url = ?, cover_url = ?,"
      " display_name = ?, status = ?, enabled = ?, field_settings = ?, account_types = ?,"
      " sort_order = ?, updated_at = ? WHERE id = ?",
      game.name, game.code, game.vendor, game.iconUrl, game.coverUrl, game.displayName, game.status,
      game.enabled, game.fieldSettings.dump(), game.accountTypes.dump(), game.sortOrder, now,
      game.id);
}

// Works from the dependent rows up to the game, so that no step removes a row others still refer
// to. Values kept for the game's servers carry its id as well and go with the first statement.
void CatalogStore::deleteGame(std::string_view id) {
  connection_.execute("DELETE FROM game_platform_values WHERE game_id = ?", id);
  // Servers under a region go before the regions. With region R holding S1 and S2, this removes S1
  // and S2, and the next statement finds only R.
  connection_.execute("DELETE FROM game_servers WHERE game_id = ? AND parent_id IS NOT NULL", id);
  connection_.execute("DELETE FROM game_servers WHERE game_id = ?", id);
  connection_.execute("DELETE FROM games WHERE id = ?", id);
}

std::optional<reference::GameServer> CatalogStore::server(std::string_view id) {
  auto query = connection_.prepare(std::string(kServerSelect) + " FROM game_servers WHERE id = ?");
  if (!query.bind(id).next()) return std::nullopt;
  return readServer(query.row());
}

std::vector<reference::GameServer> CatalogStore::servers(const ListParams& params) {
  auto query = selectRows(connection_, kServerSelect, "FROM game_servers",
                          ListSql::conditions(serverList(), params),
                          ListSql::orderBy(serverList(), params), params.window());
  std::vector<reference::GameServer> list;
  while (query.next()) list.push_back(readServer(query.row()));
  return list;
}

std::int64_t CatalogStore::countServers(const ListParams& params) {
  return countRows(connection_, "FROM game_servers", ListSql::conditions(serverList(), params));
}

// The code has to be unique in the whole game, not just under one region; another game may use it
// again.
bool CatalogStore::serverCodeTaken(std::string_view gameId, std::string_view code,
                                   std::string_view exceptId) {
  auto query =
      connection_.prepare("SELECT 1 FROM game_servers WHERE game_id = ? AND code = ? AND id <> ?");
  return query.bind(gameId, code, exceptId).next();
}

// Looks one level down, for servers that name this one as their parent.
bool CatalogStore::hasChildServers(std::string_view id) {
  auto query = connection_.prepare("SELECT 1 FROM game_servers WHERE parent_id = ? LIMIT 1");
  return query.bind(id).next();
}

void CatalogStore::insertServer(const reference::GameServer& server, std::string_view now) {
  connection_.execute(
      "INSERT INTO game_servers (id, game_id, parent_id, name, code, enabled, selectable,"
      " sort_order, platforms, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      server.id, server.gameId, orNull(server.parentId), server.name, server.code, server.enabled,
      server.selectable, server.sortOrder, server.platforms.dump(), now, now);
}

// Game and parent may both change, and an empty parent id makes the server a top-level one. The
// creation time stays.
void CatalogStore::updateServer(const reference::GameServer& server, std::string_view now) {
  connection_.execute(
      "UPDATE game_servers SET game_id = ?, parent_id = ?, name = ?, code = ?, enabled = ?,"
      " selectable = ?, sort_order = ?, platforms = ?, updated_at = ? WHERE id = ?",
      server.gameId, orNull(server.parentId), server.name, server.code, server.enabled,
      server.selectable, server.sortOrder, server.platforms.dump(), now, server.id);
}

bool CatalogStore::gameInUse(std::string_view id) {
  auto query = connection_.prepare("SELECT 1 FROM game_accounts WHERE game_id = ? LIMIT 1");
  return query.bind(id).next();
}

// Matches accounts on this very id; for a region, accounts on the servers under it don't count.
bool CatalogStore::serverInUse(std::string_view id) {
  auto query = connection_.prepare("SELECT 1 FROM game_accounts WHERE server_id = ? LIMIT 1");
  return query.bind(id).next();
}

// The platform values must go first, because the subquery finds the child servers through rows
// that the next statement deletes. For region R with S1, it clears the values keyed R and S1. The
// test on target spares rows of other kinds whose key happens to be the same text.
void CatalogStore::deleteServer(std::string_view id) {
  connection_.execute(
      "DELETE FROM game_platform_values WHERE target = 'server' AND (target_key = ? OR"
      " target_key IN (SELECT id FROM game_servers WHERE parent_id = ?))",
      id, id);
  // Children before the parent, as in deleteGame; this reaches one level down.
  connection_.execute("DELETE FROM game_servers WHERE parent_id = ?", id);
  connection_.execute("DELETE FROM game_servers WHERE id = ?", id);
}

// The position only sorts and isn't returned; value_key settles equal positions. Fields are filled
// by place, so the select has to keep the record's order.
std::vector<reference::PlatformValue> CatalogStore::platformValues(std::string_view gameId) {
  auto query = connection_.prepare(
      "SELECT platform, platform_name, method, target, target_key, value_key, label, value"
      " FROM game_platform_values WHERE game_id = ?"
      " ORDER BY platform, target, target_key, position, value_key");
  query.bind(gameId);
  std::vector<reference::PlatformValue> values;
  while (query.next()) {
    const Row row = query.row();
    values.push_back({row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5),
                      row.text(6), row.text(7)});
  }
  return values;
}

// Adds a row and replaces none. `position` comes from the caller and ranks values only within the
// same platform, target and target key.
void CatalogStore::insertPlatformValue(std::string_view gameId,
                                       const reference::PlatformValue& value, int position) {
  connection_.execute(
      "INSERT INTO game_platform_values (game_id, platform, platform_name, method, target,"
      " target_key, value_key, label, value, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      gameId, value.platform, value.platformName, value.method, value.target, value.targetKey,
      value.key, value.label, value.value, position);
}

}  // namespace lx::store
