/*
 * Turns lists of texts into JSON arrays and back.
 */
#include "store/json_list.h"

#include <nlohmann/json.hpp>

namespace lx::store {

std::string toJsonList(const std::vector<std::string>& values) {
  return nlohmann::json(values).dump();
}

std::vector<std::string> fromJsonList(std::string_view json) {
  std::vector<std::string> values;
  // With exceptions off, broken JSON gives a discarded value, which is not an array, so the result
  // is empty.
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_array()) return values;
  for (const auto& value : parsed) {
    if (value.is_string()) values.push_back(value.get<std::string>());
  }
  return values;
}

}  // namespace lx::store
