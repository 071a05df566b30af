// Lists of texts (permission keys) kept in one TEXT column as a JSON array.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lx::store {

std::string toJsonList(const std::vector<std::string>& values);
// The texts of a JSON array; anything else (or a non-text element) is skipped.
std::vector<std::string> fromJsonList(std::string_view json);

}  // namespace lx::store
