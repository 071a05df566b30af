// Parsing JSON that arrives from outside (request bodies, opened sealed bodies) with a limit on
// its nesting: a value nested deeper than kMaxJsonDepth is refused before it is parsed, so no
// later step (copying, dumping, freeing) ever walks a tree deep enough to exhaust the stack.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace lx {

inline constexpr int kMaxJsonDepth = 64;

enum class JsonRead { Parsed, Invalid, TooDeep };

// The deepest nesting of arrays and objects in `text` (strings skipped), stopping early once
// `stopAt` is passed.
int jsonDepth(std::string_view text, int stopAt = kMaxJsonDepth);

// Parses `text` into `into` unless it is invalid or nested deeper than kMaxJsonDepth.
JsonRead parseBoundedJson(std::string_view text, nlohmann::json& into);

}  // namespace lx
