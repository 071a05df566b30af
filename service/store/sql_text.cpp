/*
 * Builds pieces of SQL text: LIKE patterns to be bound, and question marks for IN lists.
 */
#include "store/sql_text.h"

namespace lx::store {

// For example, 50%_a becomes 50\%\_a, and ordinary characters pass unchanged.
std::string escapeLike(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string likeContains(std::string_view text) {
  std::string pattern = "%";
  pattern += escapeLike(text);
  pattern += '%';
  return pattern;
}

std::string likePrefix(std::string_view text) {
  std::string pattern = escapeLike(text);
  pattern += '%';
  return pattern;
}

// A count of 0 gives an empty text.
std::string placeholders(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ", ?";
  return text;
}

}  // namespace lx::store
