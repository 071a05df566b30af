// Checks of record members shared by the reference lists, with the workbench's own messages.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "http/json_body.h"

namespace lx::reference {

// The trimmed text of a required member: "请填写{label}" when empty, "{label}最多 {n} 个字"
// when longer.
std::string requiredText(const http::JsonBody& body, std::string_view member,
                         std::string_view label, std::size_t maxCharacters);
// The trimmed text when the member is given (else `current`), at most `maxCharacters`.
std::string textOr(const http::JsonBody& body, std::string_view member, std::string_view label,
                   std::size_t maxCharacters, std::string current);
// A map of platform codes to booleans (absent: `current`).
nlohmann::json platformFlagsOr(const http::JsonBody& body, std::string_view member,
                               nlohmann::json current);

}  // namespace lx::reference
