/*
 * Measures how deeply a JSON text nests by scanning its characters, so that too deep a text is
 * turned away before the parser sees it.
 */
#include "common/bounded_json.h"

namespace lx {

int jsonDepth(std::string_view text, int stopAt) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) deepest = depth;
        // With stopAt 2, "[[[[" ends at the third bracket and gives 3.
        if (deepest > stopAt) return deepest;
        break;
      case ']':
      case '}':
        // Stray closers cannot go below zero and hide later nesting.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

JsonRead parseBoundedJson(std::string_view text, nlohmann::json& into) {
  if (jsonDepth(text) > kMaxJsonDepth) return JsonRead::TooDeep;
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  // into keeps its old value unless the result is Parsed.
  if (parsed.is_discarded()) return JsonRead::Invalid;
  into = std::move(parsed);
  return JsonRead::Parsed;
}

}  // namespace lx
