// Display texts of account values for people: attribute values by the rule of the attribute
// form (option labels, "是"/"否", lists joined by "、"), names of dictionary items and users.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/attribute_records.h"
#include "store/database.h"

namespace lx::game_accounts {

// A list shows its option labels joined by "、" ("无选项" when empty); a boolean "是" or "否";
// anything else the matching option label or the value as text. `optionLabels`: option id ->
// label of the definition's options.
std::string attributeDisplayText(const nlohmann::json& value,
                                 const std::map<std::string, std::string>& optionLabels);

// The attribute design of one game, for display texts.
struct GameDesign {
  std::vector<attributes::AttributeDefinition> definitions;                // in sort order
  std::map<std::string, std::map<std::string, std::string>> optionLabels;  // definition -> …

  static GameDesign load(store::Connection& connection, std::string_view gameId);
  const attributes::AttributeDefinition* definition(std::string_view id) const;
  std::string displayText(std::string_view definitionId, const nlohmann::json& value) const;
};

// Names looked up once per request.
class DisplayNames {
 public:
  DisplayNames(store::Connection& connection, std::string tenantId)
      : connection_(connection), tenantId_(std::move(tenantId)) {}

  // The user's display name, else the user name, else the id.
  std::string user(const std::string& id);
  // A dictionary item's label, else the id.
  std::string dictionaryItem(const std::string& id);

 private:
  store::Connection& connection_;
  std::string tenantId_;
  std::map<std::string, std::string> users_;
  std::map<std::string, std::string> items_;
};

}  // namespace lx::game_accounts
