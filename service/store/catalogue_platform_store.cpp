/*
 * Reads and writes the tables behind the operator's catalogue work, turning rows into plain
 * records and back. The SELECT constants fix a column order that the read functions follow by
 * index, so a query is a constant plus its own WHERE and ORDER BY. List filters become SQL text
 * with a parallel list of values, which keeps paging and counting on the same conditions. The
 * stores hold a reference to a connection they don't own, and nothing is cached between calls.
 * Ids, timestamps and statuses come from the caller, and no function here opens a transaction, so
 * steps that belong together need one around them.
 */
#include "store/catalogue_platform_store.h"

#include "store/sql_text.h"

namespace lx::store {

namespace {

// Binds the values to the first placeholders in order, counting from 1. Placeholders that follow
// them have to be bound by the caller, from values.size() + 1 on.
void bindAll(Statement& statement, const std::vector<std::string>& values) {
  int index = 0;
  for (const auto& value : values) statement.bindAt(++index, std::string_view(value));
}

// ---- sync accounts ----

constexpr std::string_view kSyncAccountColumns =
    "SELECT id, channel_code, account_type, enabled, notes, external_user_id, connection_status,"
    " login_error, login_account_sealed, login_account_masked, password_sealed, session_sealed,"
    " checked_at, created_at, updated_at FROM sync_accounts";

// Reads by position, so the indices have to stay in step with kSyncAccountColumns. A column added
// in the middle of that SELECT shifts every index after it, and as nearly all are text, the mix-up
// would compile and run.
SyncAccountRecord readSyncAccount(const Row& row) {
  SyncAccountRecord r;
  r.id = row.text(0);
  r.channelCode = row.text(1);
  r.accountType = row.text(2);
  r.enabled = row.boolean(3);
  r.notes = row.text(4);
  r.externalUserId = row.text(5);
  r.connectionStatus = row.text(6);
  r.loginError = row.text(7);
  r.loginAccountSealed = row.text(8);
  r.loginAccountMasked = row.text(9);
  r.passwordSealed = row.text(10);
  r.sessionSealed = row.text(11);
  // The only column here read as optional: an account that was never checked has no time, which is
  // kept apart from an empty text.
  r.checkedAt = row.optionalText(12);
  r.createdAt = row.text(13);
  r.updatedAt = row.text(14);
  return r;
}

// Reads at most one row and leaves the rest, so it suits queries on a column that identifies an
// account.
std::optional<SyncAccountRecord> oneSyncAccount(Statement& query) {
  if (!query.next()) return std::nullopt;
  return readSyncAccount(query.row());
}

// ---- platform games ----

// The linked catalogue game, or while disabled the catalogue game of the same name.
constexpr std::string_view kPlatformGameColumns =
    "SELECT p.id, p.platform_game_id, p.name, p.icon_url, p.opened, p.batch_import,"
    " p.template_url, p.template_updated_at, p.panzhi_game_id, p.status, p.game_id, p.error,"
    " p.sort_order, p.created_at, p.updated_at, COALESCE(z.name, ''),"
    " COALESCE(linked.id, same.id, ''), COALESCE(linked.name, same.name, '')"
    " FROM platform_games p"
    " LEFT JOIN panzhi_games z ON z.game_id = p.panzhi_game_id AND p.panzhi_game_id <> ''"
    " LEFT JOIN games linked ON linked.id = p.game_id AND p.game_id <> ''"
    " LEFT JOIN games same ON p.game_id = '' AND same.id = (SELECT MIN(g.id) FROM games g"
    " WHERE g.name = p.name)";

// Follows the column order of kPlatformGameColumns. Indices 0 to 14 are stored columns of
// platform_games, 15 to 17 come from the joins and have no column to be written back to.
PlatformGameRecord readPlatformGame(const Row& row) {
  PlatformGameRecord r;
  r.id = row.text(0);
  r.platformGameId = row.text(1);
  r.name = row.text(2);
  r.iconUrl = row.text(3);
  r.opened = row.boolean(4);
  // Three states are kept: NULL leaves batchImport unset, 0 becomes false and any other number
  // true. batchValue does the reverse on writing.
  if (const auto batch = row.optionalInteger(5)) r.batchImport = *batch != 0;
  r.templateUrl = row.text(6);
  r.templateUpdatedAt = row.text(7);
  r.panzhiGameId = row.text(8);
  r.status = row.text(9);
  r.gameId = row.text(10);
  r.error = row.text(11);
  r.sortOrder = row.integer(12);
  r.createdAt = row.text(13);
  r.updatedAt = row.text(14);
  // The joined names are COALESCEd to '' in the SELECT, so a missing partner reads as empty text
  // instead of NULL. The same-name fallback depends on game_id being empty, not on the status.
  // With game_id '' and two games of that name under ids 'a1' and 'b2', shownGameId is 'a1', the
  // smaller id. With a game_id that matches no game, both shown fields are empty.
  r.panzhiGameName = row.text(15);
  r.shownGameId = row.text(16);
  r.shownGameName = row.text(17);
  return r;
}

// Collects the rows in query order, so any sorting has to be in the SQL.
std::vector<PlatformGameRecord> readPlatformGames(Statement& query) {
  std::vector<PlatformGameRecord> records;
  while (query.next()) records.push_back(readPlatformGame(query.row()));
  return records;
}

// A condition text and the values for its placeholders. The values stand in the order their
// question marks appear in sql, because bindAll matches them by position alone.
struct Where {
  std::string sql;
  std::vector<std::string> values;
};

// Builds the conditions shared by list and count. The opening 1 = 1 lets each filter add its part
// with AND, whichever comes first. For keyword "ab" and status "enabled" the text holds three
// placeholders and values holds the pattern twice, then "enabled". The conditions name only
// columns of p, so they work with and without the joins.
Where whereOf(const PlatformGameFilter& filter) {
  Where where{" WHERE 1 = 1", {}};
  if (!filter.keyword.empty()) {
    // One pattern serves both LIKEs but is pushed twice, since each question mark takes its own
    // value. The escape clause is repeated too, as in SQL it belongs to a single LIKE.
    const auto pattern = likeContains(filter.keyword);
    where.sql += " AND (p.name LIKE ? " + std::string(kLikeEscapeClause) +
                 " OR p.platform_game_id LIKE ? " + std::string(kLikeEscapeClause) + ")";
    where.values.push_back(pattern);
    where.values.push_back(pattern);
  }
  // An empty status means no condition, so games of every status are found.
  if (!filter.status.empty()) {
    where.sql += " AND p.status = ?";
    where.values.push_back(filter.status);
  }
  // The flags only narrow the list: false adds nothing and does not ask for unopened games.
  if (filter.opened) where.sql += " AND p.opened = 1";
  // Rows where batch_import is NULL don't pass this test, so a game with an unknown value is left
  // out just like one with 0.
  if (filter.batchImport) where.sql += " AND p.batch_import = 1";
  return where;
}

// Turns the optional flag into the number stored for it: true gives 1, false gives 0, and an unset
// flag stays unset so that "unknown" is not saved as "no".
std::optional<std::int64_t> batchValue(const std::optional<bool>& batch) {
  if (!batch) return std::nullopt;
  return *batch ? 1 : 0;
}

// ---- game configs ----

constexpr std::string_view kChangeColumns =
    "SELECT id, game_id, platform, seq, kind, status, field_key, field_label, before_text,"
    " after_text, detail, result, detected_at, resolved_at FROM game_config_changes";

// Follows the column order of kChangeColumns. resolved_at is the one optional column, as a change
// has no such time until it is settled.
GameConfigChange readChange(const Row& row) {
  GameConfigChange c;
  c.id = row.text(0);
  c.gameId = row.text(1);
  c.platform = row.text(2);
  c.seq = row.integer(3);
  c.kind = row.text(4);
  c.status = row.text(5);
  c.fieldKey = row.text(6);
  c.fieldLabel = row.text(7);
  c.before = row.text(8);
  c.after = row.text(9);
  c.detail = row.text(10);
  c.result = row.text(11);
  c.detectedAt = row.text(12);
  c.resolvedAt = row.optionalText(13);
  return c;
}

// The order has to match both the indices in readState and the field order of GameConfigState,
// which is filled without naming its fields.
constexpr std::string_view kStateColumns =
    "SELECT game_id, platform, platform_game_id, captured_at, error, snapshot FROM "
    "game_config_states";

// Fills the struct by position in its declaration order. Swapping two text fields in the header
// would swap their contents here without a compile error. captured_at and snapshot may be NULL,
// for a state saved before any snapshot was taken.
GameConfigState readState(const Row& row) {
  return {row.text(0),         row.text(1), row.text(2),
          row.optionalText(3), row.text(4), row.optionalText(5)};
}

}  // namespace

// ---- sync accounts ----

std::vector<SyncAccountRecord> SyncAccountStore::list() {
  // Sorting by channel code gives a fixed order from call to call.
  auto query = connection_.prepare(std::string(kSyncAccountColumns) + " ORDER BY channel_code");
  std::vector<SyncAccountRecord> records;
  while (query.next()) records.push_back(readSyncAccount(query.row()));
  return records;
}

std::optional<SyncAccountRecord> SyncAccountStore::find(std::string_view id) {
  auto query = connection_.prepare(std::string(kSyncAccountColumns) + " WHERE id = ?");
  query.bind(id);
  return oneSyncAccount(query);
}

// Counts on a channel having one account: the query has no ORDER BY, and only its first row is
// read.
std::optional<SyncAccountRecord> SyncAccountStore::ofChannel(std::string_view channelCode) {
  auto query = connection_.prepare(std::string(kSyncAccountColumns) + " WHERE channel_code = ?");
  query.bind(channelCode);
  return oneSyncAccount(query);
}

// Arguments fill the fifteen placeholders by position, so a new column has to be added at the same
// place in the column list and in the arguments, with one more question mark.
void SyncAccountStore::insert(const SyncAccountRecord& r) {
  connection_.execute(
      "INSERT INTO sync_accounts (id, channel_code, account_type, enabled, notes,"
      " external_user_id, connection_status, login_error, login_account_sealed,"
      " login_account_masked, password_sealed, session_sealed, checked_at, created_at, updated_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      r.id, r.channelCode, r.accountType, r.enabled, r.notes, r.externalUserId, r.connectionStatus,
      r.loginError, r.loginAccountSealed, r.loginAccountMasked, r.passwordSealed, r.sessionSealed,
      r.checkedAt, r.createdAt, r.updatedAt);
}

// Overwrites all columns but id, channel_code and created_at, so pass a record that was read first
// and then changed; a field left at its default replaces the stored value. A changed channelCode
// is ignored. An unknown id matches no row, and the caller isn't told.
void SyncAccountStore::update(const SyncAccountRecord& r) {
  connection_.execute(
      "UPDATE sync_accounts SET account_type = ?, enabled = ?, notes = ?, external_user_id = ?,"
      " connection_status = ?, login_error = ?, login_account_sealed = ?,"
      " login_account_masked = ?, password_sealed = ?, session_sealed = ?, checked_at = ?,"
      " updated_at = ? WHERE id = ?",
      r.accountType, r.enabled, r.notes, r.externalUserId, r.connectionStatus, r.loginError,
      r.loginAccountSealed, r.loginAccountMasked, r.passwordSealed, r.sessionSealed, r.checkedAt,
      r.updatedAt, r.id);
}

// Deleting an id that isn't there changes nothing and isn't reported.
void SyncAccountStore::remove(std::string_view id) {
  connection_.execute("DELETE FROM sync_accounts WHERE id = ?", id);
}

// ---- platform games ----

std::vector<PlatformGameRecord> PlatformGameStore::list(const PlatformGameFilter& filter) {
  const auto where = whereOf(filter);
  // p.id breaks ties between equal sort_order values. Without it, rows of the same rank could
  // change places between two pages and be shown twice or not at all.
  auto query = connection_.prepare(std::string(kPlatformGameColumns) + where.sql +
                                   " ORDER BY p.sort_order, p.id LIMIT ? OFFSET ?");
  bindAll(query, where.values);
  // LIMIT and OFFSET come after the filter's placeholders, so their positions depend on how many
  // values there are: with a keyword and a status there are three, which puts the limit at 4 and
  // the offset at 5.
  const auto next = static_cast<int>(where.values.size());
  query.bindAt(next + 1, filter.limit);
  query.bindAt(next + 2, filter.offset);
  return readPlatformGames(query);
}

// Counts all matches of the filter and ignores its limit and offset, which gives the total for the
// pages of list. The joins can be left out because whereOf tests only columns of p.
std::int64_t PlatformGameStore::count(const PlatformGameFilter& filter) {
  const auto where = whereOf(filter);
  auto query = connection_.prepare("SELECT COUNT(*) FROM platform_games p" + where.sql);
  bindAll(query, where.values);
  return query.next() ? query.row().integer(0) : 0;
}

std::optional<PlatformGameRecord> PlatformGameStore::find(std::string_view id) {
  auto query = connection_.prepare(std::string(kPlatformGameColumns) + " WHERE p.id = ?");
  query.bind(id);
  if (!query.next()) return std::nullopt;
  return readPlatformGame(query.row());
}

std::optional<PlatformGameRecord> PlatformGameStore::ofPlatformGameId(
    std::string_view platformGameId) {
  auto query =
      connection_.prepare(std::string(kPlatformGameColumns) + " WHERE p.platform_game_id = ?");
  query.bind(platformGameId);
  if (!query.next()) return std::nullopt;
  return readPlatformGame(query.row());
}

// Finds the games by their stored link whatever their status, disabled ones included, unlike
// linked. Games merely shown under a catalogue game of the same name aren't found.
std::vector<PlatformGameRecord> PlatformGameStore::ofGame(std::string_view gameId) {
  auto query = connection_.prepare(std::string(kPlatformGameColumns) +
                                   " WHERE p.game_id = ? ORDER BY p.sort_order, p.id");
  query.bind(gameId);
  return readPlatformGames(query);
}

std::vector<PlatformGameRecord> PlatformGameStore::linked() {
  // Both tests are needed: a disabled game may still carry a game_id, and an enabled one may have
  // none.
  auto query = connection_.prepare(std::string(kPlatformGameColumns) +
                                   " WHERE p.game_id <> '' AND p.status <> 'disabled'"
                                   " ORDER BY p.sort_order, p.id");
  return readPlatformGames(query);
}

// Stores the record without panzhiGameName, shownGameId and shownGameName, which each read works
// out again from the joined tables.
void PlatformGameStore::insert(const PlatformGameRecord& r) {
  connection_.execute(
      "INSERT INTO platform_games (id, platform_game_id, name, icon_url, opened, batch_import,"
      " template_url, template_updated_at, panzhi_game_id, status, game_id, error, sort_order,"
      " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      r.id, r.platformGameId, r.name, r.iconUrl, r.opened, batchValue(r.batchImport), r.templateUrl,
      r.templateUpdatedAt, r.panzhiGameId, r.status, r.gameId, r.error, r.sortOrder, r.createdAt,
      r.updatedAt);
}

// Writes the whole record except platform_game_id and created_at, which stay as inserted. As the
// other columns are all overwritten, start from a record read by find or ofPlatformGameId. An
// unknown id changes nothing.
void PlatformGameStore::update(const PlatformGameRecord& r) {
  connection_.execute(
      "UPDATE platform_games SET name = ?, icon_url = ?, opened = ?, batch_import = ?,"
      " template_url = ?, template_updated_at = ?, panzhi_game_id = ?, status = ?, game_id = ?,"
      " error = ?, sort_order = ?, updated_at = ? WHERE id = ?",
      r.name, r.iconUrl, r.opened, batchValue(r.batchImport), r.templateUrl, r.templateUpdatedAt,
      r.panzhiGameId, r.status, r.gameId, r.error, r.sortOrder, r.updatedAt, r.id);
}

// A status without games gives no group, so it is absent from the map and not present as 0.
std::map<std::string, std::int64_t> PlatformGameStore::statusCounts() {
  auto query = connection_.prepare("SELECT status, COUNT(*) FROM platform_games GROUP BY status");
  std::map<std::string, std::int64_t> counts;
  while (query.next()) counts[query.row().text(0)] = query.row().integer(1);
  return counts;
}

std::map<std::string, GameReadiness> PlatformGameStore::readiness(
    const std::vector<std::string>& gameIds) {
  // Two grouped counts are merged into one map, whose operator[] creates an entry on first sight
  // of a game. If A has three servers, B has two attributes and C has neither, the result is A
  // with 3 and 0, B with 0 and 2, and no entry for C. Callers have to read a missing game as
  // zeros.
  std::map<std::string, GameReadiness> out;
  // Without ids the list in IN would be empty, which standard SQL doesn't allow, and there is
  // nothing to count.
  if (gameIds.empty()) return out;
  const auto in = placeholders(gameIds.size());
  {
    // The inner block ends this statement before the next is prepared, and lets both be named
    // query.
    auto query =
        connection_.prepare("SELECT game_id, COUNT(*) FROM game_servers WHERE game_id IN (" + in +
                            ") GROUP BY game_id");
    // The same ids are bound again for the second query below, since bound values belong to one
    // statement.
    bindAll(query, gameIds);
    while (query.next()) out[query.row().text(0)].servers = query.row().integer(1);
  }
  auto query = connection_.prepare(
      "SELECT game_id, COUNT(*) FROM attribute_definitions"
      " WHERE game_id IN (" +
      in + ") GROUP BY game_id");
  bindAll(query, gameIds);
  while (query.next()) out[query.row().text(0)].attributes = query.row().integer(1);
  return out;
}

// If several games share the name, the smallest id wins, the same choice the same-name join in
// kPlatformGameColumns makes, so the game found here is the one shown.
std::optional<std::string> PlatformGameStore::gameNamed(std::string_view name) {
  auto query = connection_.prepare("SELECT MIN(id) FROM games WHERE name = ?");
  query.bind(name);
  // MIN without GROUP BY returns one row even when no game matches, with NULL in it. The NULL test
  // is therefore what detects an unknown name.
  if (!query.next() || query.row().isNull(0)) return std::nullopt;
  return query.row().text(0);
}

// ---- 盼之 catalogue ----

void replacePanzhiGames(Connection& connection, const std::vector<PanzhiGame>& games,
                        std::string_view now) {
  // Clears the table first so that games gone from the new list disappear. An empty list leaves
  // the table empty. The delete and the inserts form one unit only inside a transaction held by
  // the caller.
  connection.execute("DELETE FROM panzhi_games");
  for (const auto& game : games) {
    // A game id that occurs twice in the list keeps its first name; the later entry is skipped
    // instead of failing the whole replacement. All rows get the same synced_at.
    connection.execute(
        "INSERT INTO panzhi_games (game_id, name, synced_at) VALUES (?, ?, ?)"
        " ON CONFLICT (game_id) DO NOTHING",
        game.gameId, game.name, now);
  }
}

std::vector<PanzhiGame> panzhiGames(Connection& connection) {
  auto query = connection.prepare("SELECT game_id, name FROM panzhi_games ORDER BY game_id");
  std::vector<PanzhiGame> games;
  while (query.next()) games.push_back({query.row().text(0), query.row().text(1)});
  return games;
}

// ---- sync state ----

CatalogueSync catalogueSync(Connection& connection, std::string_view kind) {
  auto query = connection.prepare(
      "SELECT state, requested_at, started_at, checked_at, error, warning, figures"
      " FROM catalogue_syncs WHERE kind = ?");
  query.bind(kind);
  CatalogueSync sync;
  // The kind is set before looking for a row, so a sync that has never been saved comes back as a
  // usable record: its kind, state "idle" and figures "{}". Callers can change it and hand it to
  // saveCatalogueSync without a special case.
  sync.kind = std::string(kind);
  if (!query.next()) return sync;
  const auto& row = query.row();
  sync.state = row.text(0);
  sync.requestedAt = row.optionalText(1);
  sync.startedAt = row.optionalText(2);
  sync.checkedAt = row.optionalText(3);
  sync.error = row.text(4);
  sync.warning = row.text(5);
  sync.figures = row.text(6);
  return sync;
}

// Keeps one row per kind, inserted the first time and overwritten after that. All fields are
// replaced, so a time or error to be kept has to be carried over from catalogueSync.
void saveCatalogueSync(Connection& connection, const CatalogueSync& s) {
  connection.execute(
      "INSERT INTO catalogue_syncs (kind, state, requested_at, started_at, checked_at, error,"
      " warning, figures) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (kind) DO UPDATE SET"
      " state = excluded.state, requested_at = excluded.requested_at,"
      " started_at = excluded.started_at, checked_at = excluded.checked_at,"
      " error = excluded.error, warning = excluded.warning, figures = excluded.figures",
      s.kind, s.state, s.requestedAt, s.startedAt, s.checkedAt, s.error, s.warning, s.figures);
}

// Looks across all kinds and stops at the first hit, as only the existence of a queued row
// matters. A sync that is already running doesn't count.
bool catalogueSyncQueued(Connection& connection) {
  auto query = connection.prepare("SELECT 1 FROM catalogue_syncs WHERE state = 'queued' LIMIT 1");
  return query.next();
}

// ---- servers ----

std::vector<ServerName> serverNames(Connection& connection, std::string_view gameId) {
  // A server without a parent has NULL in parent_id; it is turned into the empty text by which
  // ServerName marks a region.
  auto query = connection.prepare(
      "SELECT id, COALESCE(parent_id, ''), name FROM game_servers WHERE game_id = ?"
      " ORDER BY sort_order, id");
  query.bind(gameId);
  std::vector<ServerName> servers;
  while (query.next()) {
    servers.push_back({query.row().text(0), query.row().text(1), query.row().text(2)});
  }
  return servers;
}

void setServerPlatformId(Connection& connection, std::string_view gameId, std::string_view platform,
                         std::string_view platformName, std::string_view serverId,
                         std::string_view label, std::string_view platformId) {
  // The conflict key is game, platform, target, target key and value key, so each server has one
  // 'id' value per platform. Setting it again replaces the value and label, while platform_name,
  // method and position keep what the first insert wrote.
  connection.execute(
      "INSERT INTO game_platform_values (game_id, platform, platform_name, method, target,"
      " target_key, value_key, label, value, position) VALUES (?, ?, ?, 'single', 'server', ?,"
      " 'id', ?, ?, 0) ON CONFLICT (game_id, platform, target, target_key, value_key) DO UPDATE"
      " SET value = excluded.value, label = excluded.label",
      gameId, platform, platformName, serverId, label, platformId);
}

// ---- game configs ----

std::optional<GameConfigState> GameConfigStore::state(std::string_view gameId,
                                                      std::string_view platform) {
  // No row means nothing was ever saved for this pair; a state saved without a snapshot is
  // returned, with its snapshot unset.
  auto query =
      connection_.prepare(std::string(kStateColumns) + " WHERE game_id = ? AND platform = ?");
  query.bind(gameId, platform);
  if (!query.next()) return std::nullopt;
  return readState(query.row());
}

std::vector<GameConfigState> GameConfigStore::states() {
  auto query = connection_.prepare(std::string(kStateColumns) + " ORDER BY game_id, platform");
  std::vector<GameConfigState> states;
  while (query.next()) states.push_back(readState(query.row()));
  return states;
}

std::vector<std::pair<std::string, std::string>> GameConfigStore::captured() {
  // Skips states without a capture time, such as one that so far holds only an error. Leaving the
  // snapshot column out avoids loading the JSON of every game just to list the pairs.
  auto query = connection_.prepare(
      "SELECT game_id, platform FROM game_config_states WHERE captured_at IS NOT NULL"
      " ORDER BY game_id, platform");
  std::vector<std::pair<std::string, std::string>> out;
  while (query.next()) out.emplace_back(query.row().text(0), query.row().text(1));
  return out;
}

// Keeps one state per game and platform and overwrites all of it. To record only a new error, pass
// the earlier capturedAt and snapshot along, or they are lost.
void GameConfigStore::saveState(const GameConfigState& s) {
  connection_.execute(
      "INSERT INTO game_config_states (game_id, platform, platform_game_id, captured_at, error,"
      " snapshot) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (game_id, platform) DO UPDATE SET"
      " platform_game_id = excluded.platform_game_id, captured_at = excluded.captured_at,"
      " error = excluded.error, snapshot = excluded.snapshot",
      s.gameId, s.platform, s.platformGameId, s.capturedAt, s.error, s.snapshot);
}

std::vector<GameConfigChange> GameConfigStore::changes(std::string_view gameId,
                                                       std::string_view platform) {
  // seq gives the order of insertion within one game and platform; the same number may occur for
  // another pair.
  auto query = connection_.prepare(std::string(kChangeColumns) +
                                   " WHERE game_id = ? AND platform = ? ORDER BY seq");
  query.bind(gameId, platform);
  std::vector<GameConfigChange> changes;
  while (query.next()) changes.push_back(readChange(query.row()));
  return changes;
}

// The caller sets seq, normally from nextSeq for the same game and platform, as changes sorts by
// it.
void GameConfigStore::insertChange(const GameConfigChange& c) {
  connection_.execute(
      "INSERT INTO game_config_changes (id, game_id, platform, seq, kind, status, field_key,"
      " field_label, before_text, after_text, detail, result, detected_at, resolved_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      c.id, c.gameId, c.platform, c.seq, c.kind, c.status, c.fieldKey, c.fieldLabel, c.before,
      c.after, c.detail, c.result, c.detectedAt, c.resolvedAt);
}

// Only the outcome can change: status, result and resolved_at. What was found, such as the field
// and its texts before and after, stays as inserted, even if the record passed in differs.
void GameConfigStore::updateChange(const GameConfigChange& c) {
  connection_.execute(
      "UPDATE game_config_changes SET status = ?, result = ?, resolved_at = ? WHERE id = ?",
      c.status, c.result, c.resolvedAt, c.id);
}

std::map<std::pair<std::string, std::string>, std::int64_t> GameConfigStore::pendingCounts() {
  // Pairs with no pending change form no group, so a missing key means zero.
  auto query = connection_.prepare(
      "SELECT game_id, platform, COUNT(*) FROM game_config_changes WHERE status = 'pending'"
      " GROUP BY game_id, platform");
  std::map<std::pair<std::string, std::string>, std::int64_t> counts;
  while (query.next()) {
    counts[{query.row().text(0), query.row().text(1)}] = query.row().integer(2);
  }
  return counts;
}

// Gives the highest seq of the pair plus one: after 1, 2 and 5 it is 6. The number isn't reserved,
// so insert each change before asking for the next, or both get the same one.
std::int64_t GameConfigStore::nextSeq(std::string_view gameId, std::string_view platform) {
  // For a pair without changes MAX is NULL, which COALESCE turns into 0, so numbering starts at 1.
  auto query = connection_.prepare(
      "SELECT COALESCE(MAX(seq), 0) + 1 FROM game_config_changes WHERE game_id = ? AND"
      " platform = ?");
  query.bind(gameId, platform);
  return query.next() ? query.row().integer(0) : 1;
}

}  // namespace lx::store
