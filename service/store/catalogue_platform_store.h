// The operator's catalogue work on the trading platforms as kept: the sync accounts (sealed like
// a store's sign-in), the 螃蟹 catalogue with each game's link to the service's catalogue and to
// 盼之, the 盼之 catalogue, the state of the catalogue syncs, and the publishing-page snapshots
// of the enabled games with the changes found between two of them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/database.h"

namespace lx::store {

struct SyncAccountRecord {
  std::string id;
  std::string channelCode;
  std::string accountType;  // merchant, personal
  bool enabled = true;
  std::string notes;
  std::string externalUserId;
  std::string connectionStatus;  // unverified, connecting, verified, expired
  std::string loginError;
  std::string loginAccountSealed;
  std::string loginAccountMasked;
  std::string passwordSealed;
  std::string sessionSealed;
  std::optional<std::string> checkedAt;
  std::string createdAt;
  std::string updatedAt;
};

class SyncAccountStore {
 public:
  explicit SyncAccountStore(Connection& connection) : connection_(connection) {}

  std::vector<SyncAccountRecord> list();
  std::optional<SyncAccountRecord> find(std::string_view id);
  std::optional<SyncAccountRecord> ofChannel(std::string_view channelCode);
  void insert(const SyncAccountRecord& record);
  void update(const SyncAccountRecord& record);
  void remove(std::string_view id);

 private:
  Connection& connection_;
};

struct PlatformGameRecord {
  std::string id;
  std::string platformGameId;
  std::string name;
  std::string iconUrl;
  bool opened = false;
  std::optional<bool> batchImport;
  std::string templateUrl;
  std::string templateUpdatedAt;
  std::string panzhiGameId;
  std::string status;  // disabled, enabled, adapted
  std::string gameId;  // the linked catalogue game
  std::string error;
  std::int64_t sortOrder = 0;
  std::string createdAt;
  std::string updatedAt;
  // Read only: the linked 盼之 game's name, and the linked catalogue game (or, while the game
  // is disabled, the catalogue game of the same name).
  std::string panzhiGameName;
  std::string shownGameId;
  std::string shownGameName;
};

struct PlatformGameFilter {
  std::string keyword;  // name or 螃蟹 game id
  std::string status;
  bool opened = false;       // only games the merchant has opened
  bool batchImport = false;  // only games with batch import
  std::int64_t offset = 0;
  std::int64_t limit = 20;
};

// What a catalogue game's readiness counts.
struct GameReadiness {
  std::int64_t accountTypes = 0;  // filled by the caller (the types live in the game record)
  std::int64_t servers = 0;
  std::int64_t attributes = 0;
};

class PlatformGameStore {
 public:
  explicit PlatformGameStore(Connection& connection) : connection_(connection) {}

  std::vector<PlatformGameRecord> list(const PlatformGameFilter& filter);
  std::int64_t count(const PlatformGameFilter& filter);
  std::optional<PlatformGameRecord> find(std::string_view id);
  std::optional<PlatformGameRecord> ofPlatformGameId(std::string_view platformGameId);
  // The platform games linked to a catalogue game.
  std::vector<PlatformGameRecord> ofGame(std::string_view gameId);
  // Every platform game linked to a catalogue game (enabled or adapted).
  std::vector<PlatformGameRecord> linked();
  void insert(const PlatformGameRecord& record);
  void update(const PlatformGameRecord& record);
  // Status -> how many platform games are in it.
  std::map<std::string, std::int64_t> statusCounts();
  // Servers and attribute definitions of catalogue games, by game id.
  std::map<std::string, GameReadiness> readiness(const std::vector<std::string>& gameIds);
  // The id of the catalogue game named exactly `name`, if one is.
  std::optional<std::string> gameNamed(std::string_view name);

 private:
  Connection& connection_;
};

// The 盼之 catalogue as last read.
struct PanzhiGame {
  std::string gameId;
  std::string name;
};
// Replaces the kept 盼之 catalogue.
void replacePanzhiGames(Connection& connection, const std::vector<PanzhiGame>& games,
                        std::string_view now);
std::vector<PanzhiGame> panzhiGames(Connection& connection);

// The state of one catalogue sync (`kind` platform-games or game-configs).
struct CatalogueSync {
  std::string kind;
  std::string state = "idle";  // idle, queued, running
  std::optional<std::string> requestedAt;
  std::optional<std::string> startedAt;
  std::optional<std::string> checkedAt;
  std::string error;
  std::string warning;
  std::string figures = "{}";  // JSON
};
CatalogueSync catalogueSync(Connection& connection, std::string_view kind);
void saveCatalogueSync(Connection& connection, const CatalogueSync& sync);
// Whether a catalogue sync waits for the operator's login machine.
bool catalogueSyncQueued(Connection& connection);

// A server of a catalogue game as the snapshot import matches it (by names).
struct ServerName {
  std::string id;
  std::string parentId;  // empty: a region
  std::string name;
};
std::vector<ServerName> serverNames(Connection& connection, std::string_view gameId);
// Sets the id a platform knows a server by (its platform value `id`).
void setServerPlatformId(Connection& connection, std::string_view gameId, std::string_view platform,
                         std::string_view platformName, std::string_view serverId,
                         std::string_view label, std::string_view platformId);

struct GameConfigState {
  std::string gameId;
  std::string platform;
  std::string platformGameId;
  std::optional<std::string> capturedAt;
  std::string error;
  std::optional<std::string> snapshot;  // JSON
};

struct GameConfigChange {
  std::string id;
  std::string gameId;
  std::string platform;
  std::int64_t seq = 0;
  std::string kind;
  std::string status;  // pending, applied, auto, ignored
  std::string fieldKey;
  std::string fieldLabel;
  std::string before;
  std::string after;
  std::string detail = "{}";  // JSON: what applying needs (option text, server path and id…)
  std::string result;
  std::string detectedAt;
  std::optional<std::string> resolvedAt;
};

class GameConfigStore {
 public:
  explicit GameConfigStore(Connection& connection) : connection_(connection) {}

  std::optional<GameConfigState> state(std::string_view gameId, std::string_view platform);
  std::vector<GameConfigState> states();
  // (game id, platform) of every snapshot taken, without the snapshots.
  std::vector<std::pair<std::string, std::string>> captured();
  void saveState(const GameConfigState& state);
  // Oldest first.
  std::vector<GameConfigChange> changes(std::string_view gameId, std::string_view platform);
  void insertChange(const GameConfigChange& change);
  void updateChange(const GameConfigChange& change);
  // (game id, platform) -> pending changes.
  std::map<std::pair<std::string, std::string>, std::int64_t> pendingCounts();
  std::int64_t nextSeq(std::string_view gameId, std::string_view platform);

 private:
  Connection& connection_;
};

}  // namespace lx::store
