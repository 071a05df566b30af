// The list rules of every paged call: `page` from 1 (default 1) and `pageSize` (default 20,
// at most 500), sorting by `sortBy` (a sort name of the call's list) and `sortOrder` (`asc` or
// `desc`), a text search in `keyword` (or `q`), filters and flags by names of the call's list,
// and the answer `{items, total}`. Bad values are refused with 400 and a Chinese message. The
// result is a store::ListParams in the API's names: only the store turns it into SQL.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/request.h"
#include "store/list_params.h"

namespace lx::http {

inline constexpr std::int64_t kDefaultPageSize = 20;
inline constexpr std::int64_t kMaxPageSize = 500;

// Page (always), sort and keyword of a request. `sortable`: the list whose sort names `sortBy`
// may use (null: the call does not sort on request). Throws ApiError 400 for values out of
// those rules.
store::ListParams readListRequest(const Request& request,
                                const store::ListColumns* sortable = nullptr,
                                std::int64_t defaultPageSize = kDefaultPageSize);
// Only `page`/`pageSize`; nothing when neither is given (whole reference lists).
std::optional<store::PageWindow> readOptionalPage(const Request& request,
                                                  std::int64_t defaultPageSize = kDefaultPageSize);
// A `true`/`false` flag (also `1`/`0`); nothing when absent; 400 otherwise.
std::optional<bool> readFlag(const Request& request, std::string_view name);

// Everything of a list request for the names of `list`: page, sort, keyword, `name=v` and
// `name[]=v` filters (other names are not filters of the call) and `name=true|false` flags.
// A reference list (`wholeListByDefault`) answers every row unless `page` or `pageSize` is given.
store::ListParams readList(const Request& request, const store::ListColumns& list,
                         bool wholeListByDefault = false);

// {items, total}
nlohmann::json listAnswer(nlohmann::json items, std::int64_t total);

}  // namespace lx::http
