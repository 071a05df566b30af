// What a list call asks the store for, in the names of the API: a page, a sort name, a search
// text and filters. Handlers fill it; only the store turns it into SQL (store/list_sql.h), so
// nothing a caller sends reaches SQL text and another store can read the same request.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lx::store {

struct PageWindow {
  std::int64_t limit = 20;
  std::int64_t offset = 0;
};

enum class SortDirection { Ascending, Descending };

struct ListParams {
  std::optional<PageWindow> page;     // none: every row
  std::optional<std::string> sortBy;  // a sort name of the list; none: the list's own order
  SortDirection direction = SortDirection::Ascending;
  std::string keyword;                                    // trimmed; empty: no search
  std::map<std::string, std::vector<std::string>> anyOf;  // filter name -> accepted values
  std::map<std::string, bool> flags;                      // flag name -> wanted value

  const PageWindow* window() const { return page ? &*page : nullptr; }
};

// The fixed names of one list: the sort names, filter names and flag names a caller may use,
// each standing for a column that only the store knows, the columns a search looks in and the
// order without a sort name. Each store defines its lists in its own source.
class ListColumns {
 public:
  using Names = std::vector<std::pair<std::string_view, std::string_view>>;  // name, column
  struct Definition {
    Names sort = {};
    Names filters = {};
    Names flags = {};
    std::vector<std::string_view> search = {};
    std::string_view defaultOrder = "id";  // after ORDER BY without a sort name
    std::string_view tieBreak = "id";      // after a sort name's column, so that pages are stable
  };
  explicit ListColumns(Definition definition) : definition_(std::move(definition)) {}

  bool sorts(std::string_view name) const { return has(definition_.sort, name); }
  bool filters(std::string_view name) const { return has(definition_.filters, name); }
  std::vector<std::string_view> flagNames() const {
    std::vector<std::string_view> names;
    for (const auto& entry : definition_.flags) names.push_back(entry.first);
    return names;
  }

 private:
  friend class ListSql;
  static bool has(const Names& names, std::string_view name) {
    for (const auto& entry : names) {
      if (entry.first == name) return true;
    }
    return false;
  }
  Definition definition_;
};

}  // namespace lx::store
