// The list contract of every paged call: `page` from 1 (default 1) and `pageSize` (default 20,
// at most 500), sorting by `sortBy` (a key of the call's fixed sort list) and `sortOrder`
// (`asc` or `desc`), a text search in `keyword` (or `q`), filters by field names of the call's
// fixed filter list, and the answer `{items, total}`. Bad values are refused with 400 and a
// Chinese message; nothing a caller sends reaches SQL text.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/request.h"
#include "store/list_sql.h"
#include "store/sql_text.h"

namespace lx::http {

inline constexpr std::int64_t kDefaultPageSize = 20;
inline constexpr std::int64_t kMaxPageSize = 500;

struct ListRules {
  const store::ColumnMap* sortColumns = nullptr;  // null: the call does not sort on request
  std::int64_t defaultPageSize = kDefaultPageSize;
};

struct ListRequest {
  store::PageWindow page;
  std::optional<std::string> sortColumn;  // the SQL expression of `sortBy`
  store::SortDirection sortDirection = store::SortDirection::Ascending;
  std::string keyword;  // trimmed; empty: no search

  // "ORDER BY <sortBy column> <dir>, <tieBreak>" or "ORDER BY <fallback>" without `sortBy`.
  std::string orderBy(std::string_view fallback, std::string_view tieBreak = "id") const;
};

// Reads page, sort and keyword; throws ApiError 400 for values out of the contract.
ListRequest readListRequest(const Request& request, const ListRules& rules = {});
// Only `page`/`pageSize`; nothing when neither is given (whole reference lists).
std::optional<store::PageWindow> readOptionalPage(const Request& request,
                                                  std::int64_t defaultPageSize = kDefaultPageSize);
// A `true`/`false` flag (also `1`/`0`); nothing when absent; 400 otherwise.
std::optional<bool> readFlag(const Request& request, std::string_view name);

// `name=v` and `name[]=v` pairs of the query whose name is in `filters` become
// `column = ?` or `column IN (?, …)` conditions; other names are not filters of this call.
void addFilters(store::Conditions& conditions, const Request& request,
                const store::ColumnMap& filters);

// `name=true|false` (or 1/0) becomes `column = 1|0`; 400 for another value.
void addFlagFilter(store::Conditions& conditions, const Request& request, std::string_view name,
                   std::string_view column);

// Everything a list call needs from its fixed lists, to read a request in one go.
struct ListShape {
  const store::ColumnMap* sortColumns = nullptr;
  const store::ColumnMap* filters = nullptr;
  std::vector<std::pair<std::string_view, std::string_view>> flagFilters;  // name, column
  std::vector<std::string_view> searchColumns;  // where `keyword`/`q` is looked for
  std::string_view defaultOrder = "id";         // SQL after ORDER BY without `sortBy`
  std::string_view tieBreak = "id";
  // Reference lists answer every row unless `page` or `pageSize` is given.
  bool wholeListByDefault = false;
};

struct ListQuery {
  store::Conditions conditions;
  std::string orderBy;
  std::optional<store::PageWindow> page;
  const store::PageWindow* window() const { return page ? &*page : nullptr; }
};

ListQuery readList(const Request& request, const ListShape& shape);

// {items, total}
nlohmann::json listAnswer(nlohmann::json items, std::int64_t total);

}  // namespace lx::http
