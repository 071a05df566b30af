// The records of the reference lists: the shared game catalogue (games, their servers) and a
// tenant's departments, employees and dictionary items.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lx::reference {

struct Game {
  std::string id;
  std::string name;
  std::string code;
  std::string vendor;
  std::string iconUrl;
  std::string coverUrl;
  std::string displayName;
  std::string status;  // "adapted" once a game made from a platform game is ready
  bool enabled = true;
  nlohmann::json fieldSettings = nlohmann::json::object();
  nlohmann::json accountTypes = nlohmann::json::array();
  std::int64_t sortOrder = 0;
  std::string createdAt;
  std::string updatedAt;
};

struct GameServer {
  std::string id;
  std::string gameId;
  std::string parentId;  // empty: a region
  std::string name;
  std::string code;
  bool enabled = true;
  bool selectable = true;
  std::int64_t sortOrder = 0;
  nlohmann::json platforms = nlohmann::json::object();
};

// One value that an outside platform uses for an account type or a server of a game.
struct PlatformValue {
  std::string platform;
  std::string platformName;
  std::string method;  // "", "import", "single"
  std::string target;  // "account_type" or "server"
  std::string targetKey;
  std::string key;
  std::string label;
  std::string value;
};

struct Department {
  std::string id;
  std::string tenantId;
  std::string name;
  std::string parentId;  // empty: top level
  bool enabled = true;
  std::int64_t sortOrder = 0;
};

// A tenant member that is neither the tenant's administrator nor a platform user; its id is
// the id of its sign-in user.
struct Employee {
  std::string id;
  std::string username;
  std::string name;
  std::string avatar;
  std::string departmentId;
  bool enabled = true;
  std::vector<std::string> roles;
};

struct DictionaryItem {
  std::string tenantId;
  std::string id;
  std::string type;
  std::string label;
  bool enabled = true;
  std::int64_t sortOrder = 0;
  std::optional<std::string> deletedAt;
};

nlohmann::json toJson(const Game& game);
nlohmann::json toJson(const GameServer& server);
nlohmann::json toJson(const Department& department);
nlohmann::json toJson(const Employee& employee);
// A deleted item reads as disabled, so that it names old links but is offered nowhere.
nlohmann::json toJson(const DictionaryItem& item);

template <typename Record>
nlohmann::json toJsonList(const std::vector<Record>& records) {
  auto list = nlohmann::json::array();
  for (const auto& record : records) list.push_back(toJson(record));
  return list;
}

}  // namespace lx::reference
