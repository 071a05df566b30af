// The attribute design of a game: groups, definitions (one of eleven control kinds, each with
// its value kind) and the options of choice definitions.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lx::attributes {

struct AttributeGroup {
  std::string id;
  std::string gameId;
  std::string name;
  std::int64_t sortOrder = 0;
  bool enabled = true;
};

struct AttributeDefinition {
  std::string id;
  std::string gameId;
  std::string groupId;  // "" = ungrouped
  std::string code;
  std::string label;
  std::string controlType;
  std::string valueType;
  nlohmann::json rules = nlohmann::json::object();
  std::string unit;
  std::string helpText;
  std::int64_t sortOrder = 0;
  bool enabled = true;
  bool requiredOnIntake = false;
  bool requiredOnListing = false;
  bool isPublic = false;
  bool filterable = false;
};

struct AttributeOption {
  std::string id;
  std::string gameId;
  std::string attributeId;
  std::string code;
  std::string label;
  std::string category;
  bool enabled = true;
  std::int64_t sortOrder = 0;
};

// The value kind of a control kind: text, textarea → string; number → number; switch,
// checkbox → boolean; radio, select → option; checkbox_group, multi_select → option_list;
// datetime → datetime; image → image. Nothing for an unknown control kind.
std::optional<std::string_view> valueTypeOf(std::string_view controlType);

nlohmann::json toJson(const AttributeGroup& group);
nlohmann::json toJson(const AttributeDefinition& definition);
nlohmann::json toJson(const AttributeOption& option);

}  // namespace lx::attributes
