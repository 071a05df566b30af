#include "store/sql_text.h"

namespace lx::store {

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

ColumnMap::ColumnMap(std::initializer_list<std::pair<std::string_view, std::string_view>> entries)
    : entries_(entries) {}

std::optional<std::string_view> ColumnMap::column(std::string_view name) const {
  for (const auto& [key, column] : entries_) {
    if (key == name) return column;
  }
  return std::nullopt;
}

std::optional<std::string> ColumnMap::orderBy(std::string_view name,
                                              SortDirection direction) const {
  const auto found = column(name);
  if (!found) return std::nullopt;
  return "ORDER BY " + std::string(*found) +
         (direction == SortDirection::Descending ? " DESC" : " ASC");
}

}  // namespace lx::store
