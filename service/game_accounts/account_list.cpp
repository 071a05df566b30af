#include "game_accounts/account_list.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/money.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "http/list_query.h"

namespace lx::game_accounts {

namespace {

using nlohmann::json;
using store::Conditions;

constexpr std::string_view kAttribute = "attribute.";
constexpr std::string_view kAttributeMin = "attributeMin.";
constexpr std::string_view kAttributeMax = "attributeMax.";
constexpr int kRebindCooldownDays = 31;

std::optional<std::string> present(const http::Request& request, std::string_view name) {
  auto value = request.query(name);
  if (!value) return std::nullopt;
  auto text = trimmed(*value);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// A money bound ≥ 0 in cents.
std::optional<std::int64_t> moneyBound(const http::Request& request, std::string_view name) {
  const auto text = present(request, name);
  if (!text) return std::nullopt;
  const auto cents = parseMoney(*text);
  if (!cents || *cents < 0)
    throw http::ApiError::validation("金额范围须为不小于 0 的数字，最多两位小数");
  return cents;
}

void addRange(Conditions& conditions, const http::Request& request, std::string_view minName,
              std::string_view maxName, std::string_view column) {
  const auto low = moneyBound(request, minName);
  const auto high = moneyBound(request, maxName);
  if (low && high && *low > *high) throw http::ApiError::validation("最低金额不可大于最高金额");
  if (low) conditions.add(std::string(column) + " >= ?", {*low});
  if (high) conditions.add(std::string(column) + " <= ?", {*high});
}

// The day after a "YYYY-MM-DD" day; 400 for text that is not a real date.
std::string dayAfter(std::string_view text) {
  const auto day = parseDay(text);
  if (!day) throw http::ApiError::validation("创建时间格式不正确");
  return formatDay(*day + std::chrono::days(1));
}

std::string daysBefore(std::string_view today, int days) {
  return formatDay(parseDay(today).value_or(Day{}) - std::chrono::days(days));
}

// `createdFrom`/`createdTo`: a whole day (YYYY-MM-DD, inclusive) or an ISO timestamp.
void addCreatedRange(Conditions& conditions, const http::Request& request) {
  if (const auto from = present(request, "createdFrom")) {
    conditions.add("a.created_at >= ?", {*from});
  }
  if (const auto to = present(request, "createdTo")) {
    if (to->size() == 10) {
      conditions.add("a.created_at < ?", {dayAfter(*to)});
    } else {
      conditions.add("a.created_at <= ?", {*to});
    }
  }
}

// The shelf-state codes of `status` or `statuses`; none when the row is not narrowed.
std::optional<std::vector<std::string>> statusRow(const http::Request& request) {
  std::vector<std::string> codes;
  if (const auto single = present(request, "status")) {
    const auto code = shelfStateFromText(*single);
    if (!code) throw http::ApiError::validation("状态不正确");
    codes.emplace_back(*code);
  } else if (const auto list = present(request, "statuses")) {
    if (*list == "all") return std::nullopt;
    if (*list != "none") {
      std::size_t start = 0;
      while (start <= list->size()) {
        auto end = list->find(',', start);
        if (end == std::string::npos) end = list->size();
        const auto part = trimmed(std::string_view(*list).substr(start, end - start));
        start = end + 1;
        const auto code = shelfStateFromText(part);
        if (!code) throw http::ApiError::validation("状态不正确");
        codes.emplace_back(*code);
      }
    }
  } else {
    return std::nullopt;
  }
  return codes;
}

// `q` over the searched columns; the login only where the reader may see it.
void addSearch(Conditions& conditions, std::string_view keyword, const Visibility& visibility) {
  if (keyword.empty()) return;
  const std::string pattern = store::likeContains(keyword);
  const std::string like = std::string(" LIKE ? ") + std::string(store::kLikeEscapeClause);
  std::string sql = "(";
  std::vector<store::OwnedParam> params;
  for (const auto column : store::GameAccountStore::kSearch) {
    if (!params.empty()) sql += " OR ";
    sql += std::string(column) + like;
    params.emplace_back(pattern);
  }
  if (visibility.allLogins) {
    sql += " OR a.login_account" + like;
    params.emplace_back(pattern);
  } else if (visibility.ownLogins) {
    sql += " OR (a.created_by = ? AND a.login_account" + like + ")";
    params.emplace_back(visibility.userId);
    params.emplace_back(pattern);
  }
  sql += ")";
  conditions.add(std::move(sql), std::move(params));
}

// Query names that leave the figures to the running summary (with game, status and health).
bool onlySummaryFilters(const http::Request& request) {
  static const std::vector<std::string_view> kSummaryNames = {
      "page",   "pageSize", "sortBy",   "sortOrder",    "view",
      "gameId", "status",   "statuses", "accountStatus"};
  for (const auto& field : request.queryString().fields()) {
    if (trimmed(field.value).empty()) continue;
    if (!field.path.empty()) return false;
    if (std::find(kSummaryNames.begin(), kSummaryNames.end(), field.name) == kSummaryNames.end())
      return false;
  }
  return true;
}

// attribute.{id}, attributeMin.{id}, attributeMax.{id}: the definition's kind decides how a
// value matches (text: contains; option lists: membership; others: equality).
void addAttributeFilters(Conditions& conditions, const http::Request& request,
                         store::GameAccountStore& store) {
  constexpr std::string_view kExists =
      "EXISTS (SELECT 1 FROM game_account_attributes v WHERE v.account_id = a.id"
      " AND v.definition_id = ? AND ";
  for (const auto& field : request.queryString().fields()) {
    if (!field.path.empty() || field.value.empty()) continue;
    const std::string_view name = field.name;
    if (name.starts_with(kAttribute)) {
      const std::string id(name.substr(kAttribute.size()));
      const auto kind = store.attributeValueType(id);
      if (kind && *kind == "string") {
        conditions.add(std::string(kExists) + "v.value LIKE ? ESCAPE '\\')",
                       {id, store::likeContains(field.value)});
      } else {
        conditions.add(std::string(kExists) + "v.value = ?)", {id, field.value});
      }
    } else if (name.starts_with(kAttributeMin) || name.starts_with(kAttributeMax)) {
      const bool isMin = name.starts_with(kAttributeMin);
      const std::string id(name.substr(isMin ? kAttributeMin.size() : kAttributeMax.size()));
      const auto bound = parseMoney(field.value);  // a decimal number with up to two places
      if (!bound || *bound < 0) throw http::ApiError::validation("属性范围须为不小于 0 的数字");
      // Compared in hundredths, so that the bound is exact.
      conditions.add(
          std::string(kExists) + (isMin ? "v.number * 100 >= ?)" : "v.number * 100 <= ?)"),
          {id, *bound});
    }
  }
}

void addDataIssue(Conditions& conditions, const http::Request& request,
                  const Visibility& visibility) {
  const auto issue = present(request, "dataIssue");
  if (!issue) return;
  if (*issue == "cost-missing") {
    if (visibility.cost) conditions.add("a.stocked_at IS NOT NULL AND a.cost_price IS NULL");
  } else if (*issue == "acquired-missing") {
    conditions.add("a.stocked_at IS NOT NULL AND a.acquired_at IS NULL");
  } else if (*issue == "organize") {
    conditions.add("0 = 1");  // no account has open issues yet
  }
}

// Filters on listings, sales and pictures: no account has any of them yet, so a filter that
// asks for one matches nothing.
void addNotYetRecorded(Conditions& conditions, const http::Request& request) {
  for (const auto* name : {"listingChannelId", "channelState", "codes", "reviewResult",
                           "minSalePrice", "maxSalePrice"}) {
    if (present(request, name)) conditions.add("0 = 1");
  }
  if (const auto shots = present(request, "hasScreenshot"); shots && *shots == "1") {
    conditions.add("0 = 1");
  }
}

std::string orderBy(const http::Request& request, bool recoveryView) {
  auto key = present(request, "sortBy").value_or(recoveryView ? "acquiredAt" : "createdAt");
  const auto column = store::GameAccountStore::sortColumns().column(key);
  if (!column) throw http::ApiError::validation("不支持按该字段排序");
  const auto order = present(request, "sortOrder");
  if (order && *order != "asc" && *order != "desc") {
    throw http::ApiError::validation("排序方向只能是 asc 或 desc");
  }
  const std::string direction = order && *order == "asc" ? " ASC" : " DESC";
  // Plain column order, so that the (tenant, column, id) indexes serve the page.
  return "ORDER BY " + std::string(*column) + direction + ", a.id" + direction;
}

}  // namespace

AccountListQuery readAccountList(const http::Request& request, store::GameAccountStore& store,
                                 const Visibility& visibility, std::string_view today) {
  AccountListQuery query;
  const auto list = http::readListRequest(request, {&store::GameAccountStore::sortColumns()});
  query.page = list.page;
  auto& conditions = query.conditions;
  http::addFilters(conditions, request, store::GameAccountStore::filters());
  addSearch(conditions, list.keyword, visibility);
  if (const auto vendor = present(request, "vendor")) {
    conditions.add("a.game_id IN (SELECT id FROM games WHERE vendor = ?)", {*vendor});
  }
  store::SummaryScope scope;
  scope.gameId = present(request, "gameId");
  if (const auto health = present(request, "accountStatus")) {
    const auto code = healthFromText(*health);
    if (!code) throw http::ApiError::validation("账号状态不正确");
    scope.health = std::string(healthCode(*code));
    conditions.add("a.health = ?", {*scope.health});
  }
  scope.shelfStates = statusRow(request);
  if (scope.shelfStates) conditions.in("a.shelf_state", *scope.shelfStates);
  addRange(conditions, request, "minPrice", "maxPrice", "a.selling_price");
  if (visibility.cost) addRange(conditions, request, "minCost", "maxCost", "a.cost_price");
  addCreatedRange(conditions, request);
  if (const auto phone = present(request, "hasPhone")) {
    conditions.add(*phone == "1" ? "a.bound_phone <> ''" : "a.bound_phone = ''");
  }
  if (const auto cooldown = present(request, "rebindCooldown")) {
    const auto cutoff = daysBefore(today, kRebindCooldownDays);
    if (*cooldown == "active") {
      conditions.add("a.rebind_at > ?", {cutoff});
    } else if (*cooldown == "none") {
      conditions.add("(a.rebind_at IS NULL OR a.rebind_at <= ?)", {cutoff});
    }
  }
  if (const auto tag = present(request, "tagId")) {
    conditions.add(
        "EXISTS (SELECT 1 FROM game_account_tags t WHERE t.account_id = a.id AND t.tag_id = ?)",
        {*tag});
  }
  if (const auto recovery = present(request, "recoveryStatus")) {
    conditions.add(*recovery == "已完成" ? "a.recovery_status IN (?, '')" : "a.recovery_status = ?",
                   {*recovery});
  }
  if (const auto settle = present(request, "recoverySettleStatus")) {
    conditions.add(*settle == "待结算" ? "a.recovery_settle_status IN (?, '')"
                                       : "a.recovery_settle_status = ?",
                   {*settle});
  }
  addDataIssue(conditions, request, visibility);
  addNotYetRecorded(conditions, request);
  addAttributeFilters(conditions, request, store);
  query.orderBy = orderBy(request, present(request, "view") == "recovery");
  if (onlySummaryFilters(request)) query.summary = std::move(scope);
  return query;
}

void addFigures(json& answer, const store::AccountTotals& totals, const Visibility& visibility) {
  json statuses = json::array();
  for (const auto text : shelfStateTexts()) {
    const auto code = shelfStateFromText(text);
    const auto it = totals.byShelfState.find(std::string(*code));
    statuses.push_back(
        {{"status", text}, {"count", it == totals.byShelfState.end() ? 0 : it->second}});
  }
  json stats = {
      {"avgStockDays", nullptr}, {"statuses", std::move(statuses)}, {"online", json::array()}};
  if (totals.stockCount > 0) {
    stats["avgStockDays"] = std::floor(static_cast<double>(totals.stockDaysSum) /
                                       static_cast<double>(totals.stockCount));
  }
  answer["totalSellingPrice"] = formatMoney(totals.totalSellingPrice);
  if (visibility.cost) {
    answer["totalCost"] = formatMoney(totals.totalCost);
    stats["expectedProfit"] = formatMoney(totals.expectedProfit);
    stats["profitCovered"] = totals.profitCovered;
  }
  answer["stats"] = std::move(stats);
}

}  // namespace lx::game_accounts
