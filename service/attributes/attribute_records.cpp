/*
 * Holds the fixed table from control kinds to value kinds and turns the three design records into
 * JSON for answers. The form checks use the table to derive a definition's value type, so a
 * control kind absent from it cannot be saved through them.
 */
#include "attributes/attribute_records.h"

#include <array>
#include <utility>

namespace lx::attributes {

// The returned view points at a string literal and stays valid for the whole run. Matching is
// exact, including case: "select" gives "option", "Select" nothing. A new kind also means raising
// the array size of 11.
std::optional<std::string_view> valueTypeOf(std::string_view controlType) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kinds{{
      {"text", "string"},
      {"textarea", "string"},
      {"number", "number"},
      {"switch", "boolean"},
      {"checkbox", "boolean"},
      {"radio", "option"},
      {"select", "option"},
      {"checkbox_group", "option_list"},
      {"multi_select", "option_list"},
      {"datetime", "datetime"},
      {"image", "image"},
  }};
  for (const auto& [control, value] : kinds) {
    if (control == controlType) return value;
  }
  return std::nullopt;
}

// gameId is left out here and in the two overloads below, so clients do not get it from these
// objects.
nlohmann::json toJson(const AttributeGroup& group) {
  return {{"id", group.id},
          {"name", group.name},
          {"sortOrder", group.sortOrder},
          {"enabled", group.enabled}};
}

nlohmann::json toJson(const AttributeDefinition& d) {
  return {{"id", d.id},
          {"groupId", d.groupId},
          {"code", d.code},
          {"label", d.label},
          {"controlType", d.controlType},
          {"valueType", d.valueType},
          {"rules", d.rules},
          {"unit", d.unit},
          {"helpText", d.helpText},
          {"sortOrder", d.sortOrder},
          {"enabled", d.enabled},
          {"requiredOnIntake", d.requiredOnIntake},
          {"requiredOnListing", d.requiredOnListing},
          {"isPublic", d.isPublic},
          {"filterable", d.filterable}};
}

nlohmann::json toJson(const AttributeOption& o) {
  return {{"id", o.id},
          {"attributeId", o.attributeId},
          {"code", o.code},
          {"label", o.label},
          {"category", o.category},
          {"enabled", o.enabled},
          {"sortOrder", o.sortOrder}};
}

}  // namespace lx::attributes
