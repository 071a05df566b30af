/*
 * Turns a request's query parameters into a store::ListParams and wraps a list's rows and total
 * into its JSON answer. readList builds on readListRequest, which reads page, sort and keyword,
 * then adds the filters and flags that the list declares. Nothing here keeps state, and a bad
 * value ends the call with an ApiError.
 */
#include "http/list_query.h"
#include "common/text.h"
#include "http/api_error.h"

namespace lx::http {

namespace {

// Absent and empty text give the fallback unchecked, so callers can pass 0, outside their own
// range of 1 and up, to mean "not given".
std::int64_t readBounded(const Request& request, std::string_view name, std::int64_t fallback,
                         std::int64_t low, std::int64_t high, const char* message) {
  const auto text = request.query(name);
  if (!text || text->empty()) return fallback;
  const auto value = wholeNumber(*text);
  if (!value || *value < low || *value > high) throw ApiError::validation(message);
  return *value;
}

// Bounds the offset: the last page at 500 rows each gives about 5 * 10^11, far inside 64 bits.
constexpr std::int64_t kLastPage = 1'000'000'000;

}  // namespace

std::optional<store::PageWindow> readOptionalPage(const Request& request,
                                                  std::int64_t defaultPageSize) {
  const auto page = readBounded(request, "page", 0, 1, kLastPage, "页码须为不小于 1 的整数");
  const auto pageSize =
      readBounded(request, "pageSize", 0, 1, kMaxPageSize, "每页条数须为 1 到 500 之间的整数");
  if (page == 0 && pageSize == 0) return std::nullopt;
  const std::int64_t size = pageSize == 0 ? defaultPageSize : pageSize;
  // Page 3 of 50 rows skips (3 - 1) * 50 = 100; a size without a page starts at row 0.
  return store::PageWindow{size, ((page == 0 ? 1 : page) - 1) * size};
}

store::ListParams readListRequest(const Request& request, const store::ListColumns* sortable,
                                  std::int64_t defaultPageSize) {
  store::ListParams list;
  list.page =
      readOptionalPage(request, defaultPageSize).value_or(store::PageWindow{defaultPageSize, 0});
  if (const auto sortBy = request.query("sortBy"); sortBy && !sortBy->empty()) {
    if (sortable == nullptr || !sortable->sorts(*sortBy)) {
      throw ApiError::validation("不支持按该字段排序");
    }
    list.sortBy = std::string(*sortBy);
  }
  if (const auto order = request.query("sortOrder"); order && !order->empty()) {
    if (*order == "desc") {
      list.direction = store::SortDirection::Descending;
    } else if (*order != "asc") {
      throw ApiError::validation("排序方向只能是 asc 或 desc");
    }
  }
  auto keyword = request.query("keyword");
  // A blank keyword counts as missing, so q is consulted even when keyword was sent with spaces
  // only.
  if (!keyword || trimmed(*keyword).empty()) keyword = request.query("q");
  if (keyword) list.keyword = trimmed(*keyword);
  return list;
}

std::optional<bool> readFlag(const Request& request, std::string_view name) {
  const auto text = request.query(name);
  if (!text || text->empty()) return std::nullopt;
  if (*text == "true" || *text == "1") return true;
  if (*text == "false" || *text == "0") return false;
  throw ApiError::validation("参数 " + std::string(name) + " 只能是 true 或 false");
}

store::ListParams readList(const Request& request, const store::ListColumns& list,
                           bool wholeListByDefault) {
  auto params = readListRequest(request, &list);
  for (const auto& field : request.queryString().fields()) {
    // True for name[], whose path is one empty part; name[x] is nested and gets skipped.
    const bool listed = field.path.size() == 1 && field.path.front().empty();
    if (!field.path.empty() && !listed) continue;
    if (!list.filters(field.name) || field.value.empty()) continue;
    params.anyOf[field.name].push_back(field.value);
  }
  for (const auto name : list.flagNames()) {
    if (const auto flag = readFlag(request, name)) params.flags[std::string(name)] = *flag;
  }
  // Overwrites the default first page set by readListRequest, leaving no window unless the request
  // names one.
  if (wholeListByDefault) params.page = readOptionalPage(request);
  return params;
}

nlohmann::json listAnswer(nlohmann::json items, std::int64_t total) {
  if (!items.is_array()) items = nlohmann::json::array();
  return {{"items", std::move(items)}, {"total", total < 0 ? 0 : total}};
}

}  // namespace lx::http
