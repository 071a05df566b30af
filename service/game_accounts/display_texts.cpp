/*
 * Turns stored attribute values and ids into text for people. GameDesign::load reads one game's
 * definitions and option labels through the connection, and displayText then works from that
 * loaded copy alone. DisplayNames instead queries on demand and keeps each answer in its maps, so
 * a later change to a name is not seen by the same object. An id that matches nothing is shown as
 * itself.
 */
#include "game_accounts/display_texts.h"

#include "store/attribute_store.h"
#include "store/dictionary_store.h"
#include "store/user_store.h"

namespace lx::game_accounts {

namespace {

using nlohmann::json;

// Text that is no known option id comes back unchanged, so free text and ids without a label both
// stay readable. Other kinds use their JSON form: the number 3 gives "3".
std::string optionText(const json& value, const std::map<std::string, std::string>& labels) {
  if (value.is_string()) {
    const auto text = value.get<std::string>();
    const auto found = labels.find(text);
    return found == labels.end() ? text : found->second;
  }
  return value.dump();
}

}  // namespace

std::string attributeDisplayText(const json& value,
                                 const std::map<std::string, std::string>& optionLabels) {
  if (value.is_array()) {
    if (value.empty()) return "无选项";
    std::string text;
    for (const auto& item : value) {
      if (!text.empty()) text += "、";
      text += optionText(item, optionLabels);
    }
    return text;
  }
  if (value.is_boolean()) return value.get<bool>() ? "是" : "否";
  // Has to come before optionText, which would dump a null as the word "null".
  if (value.is_null()) return "";
  return optionText(value, optionLabels);
}

GameDesign GameDesign::load(store::Connection& connection, std::string_view gameId) {
  store::AttributeStore designs(connection);
  GameDesign design;
  design.definitions = designs.definitions(gameId);
  for (const auto& option : designs.options(gameId)) {
    design.optionLabels[option.attributeId][option.id] = option.label;
  }
  return design;
}

// The pointer refers into `definitions`, so it is valid only while this design lives and that
// vector is unchanged.
const attributes::AttributeDefinition* GameDesign::definition(std::string_view id) const {
  for (const auto& definition : definitions) {
    if (definition.id == id) return &definition;
  }
  return nullptr;
}

std::string GameDesign::displayText(std::string_view definitionId, const json& value) const {
  // A lasting empty map lets the line below bind a reference for definitions without options.
  static const std::map<std::string, std::string> kNone;
  const auto found = optionLabels.find(std::string(definitionId));
  return attributeDisplayText(value, found == optionLabels.end() ? kNone : found->second);
}

std::string DisplayNames::user(const std::string& id) {
  if (id.empty()) return "";
  if (const auto known = users_.find(id); known != users_.end()) return known->second;
  // An unknown user's id is cached as its name too, so it is not queried again.
  std::string name = id;
  if (const auto found = store::UserStore(connection_).findById(id)) {
    name = found->displayName.empty() ? found->username : found->displayName;
  }
  return users_[id] = name;
}

std::string DisplayNames::dictionaryItem(const std::string& id) {
  if (id.empty()) return "";
  if (const auto known = items_.find(id); known != items_.end()) return known->second;
  const auto found = store::DictionaryStore(connection_, tenantId_).find(id);
  return items_[id] = found ? found->label : id;
}

}  // namespace lx::game_accounts
