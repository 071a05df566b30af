// The shared game catalogue: games, their servers, and the values outside platforms use for
// them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reference/records.h"
#include "store/database.h"
#include "store/list_params.h"

namespace lx::store {

class CatalogStore {
 public:
  explicit CatalogStore(Connection& connection) : connection_(connection) {}

  // The names the lists sort and filter by; the keyword looks in names, codes and (games)
  // vendors.
  static const ListColumns& gameList();
  static const ListColumns& serverList();

  std::optional<reference::Game> game(std::string_view id);
  std::vector<reference::Game> games(const ListParams& params);
  std::int64_t countGames(const ListParams& params);
  bool gameCodeTaken(std::string_view code, std::string_view exceptId);
  // Throws StoreError (Constraint) for a code in use.
  void insertGame(const reference::Game& game, std::string_view now);
  void updateGame(const reference::Game& game, std::string_view now);
  // Removes the game with its servers and platform values.
  void deleteGame(std::string_view id);

  std::optional<reference::GameServer> server(std::string_view id);
  std::vector<reference::GameServer> servers(const ListParams& params);
  std::int64_t countServers(const ListParams& params);
  bool serverCodeTaken(std::string_view gameId, std::string_view code, std::string_view exceptId);
  bool hasChildServers(std::string_view id);
  // Whether accounts of any tenant are recorded on the game / on the server.
  bool gameInUse(std::string_view id);
  bool serverInUse(std::string_view id);
  void insertServer(const reference::GameServer& server, std::string_view now);
  void updateServer(const reference::GameServer& server, std::string_view now);
  // Removes the server (a region with the servers under it).
  void deleteServer(std::string_view id);

  // The platform values of a game, by platform, target and position.
  std::vector<reference::PlatformValue> platformValues(std::string_view gameId);
  void insertPlatformValue(std::string_view gameId, const reference::PlatformValue& value,
                           int position);

 private:
  Connection& connection_;
};

}  // namespace lx::store
