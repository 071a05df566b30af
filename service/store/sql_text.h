// Helpers that keep caller input out of SQL text: LIKE patterns are bound as parameters with
// their wildcards escaped, and names from requests (sort keys, filter fields) are looked up in
// fixed maps instead of being pasted into SQL.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lx::store {

// Every pattern built below is meant for `column LIKE ? ESCAPE '\'`.
inline constexpr std::string_view kLikeEscapeClause = "ESCAPE '\\'";

// Escapes '%', '_' and the escape character itself so that `text` matches literally.
std::string escapeLike(std::string_view text);
// "%text%" and "text%" with `text` escaped.
std::string likeContains(std::string_view text);
std::string likePrefix(std::string_view text);

enum class SortDirection { Ascending, Descending };

// A fixed list from names that callers may use to the SQL expressions they stand for.
class ColumnMap {
 public:
  ColumnMap(std::initializer_list<std::pair<std::string_view, std::string_view>> entries);

  // The column for a name, or nothing for a name not in the list.
  std::optional<std::string_view> column(std::string_view name) const;
  // "ORDER BY <column> ASC|DESC" for a listed name, or nothing.
  std::optional<std::string> orderBy(std::string_view name, SortDirection direction) const;

 private:
  std::vector<std::pair<std::string_view, std::string_view>> entries_;
};

}  // namespace lx::store
