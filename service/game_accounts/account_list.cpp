/*
 * Turns the query string of the account list into a filter, an order, a page and the statuses to
 * count, and later writes the figures into the answer. readAccountList runs small readers that
 * each fill their part of one AccountFilter, and a blank value counts as not sent. Alongside the
 * filter it builds a SummaryScope, handed on only if nothing outside that scope narrows the list.
 * Visibility decides whether cost bounds are read and cost figures written. The store is asked
 * here for nothing but the value types of attributes; the caller runs the list query itself.
 */
#include "game_accounts/account_list.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

#include "common/money.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "http/list_query.h"

namespace lx::game_accounts {

namespace {

using nlohmann::json;
using store::AccountFilter;
using store::AttributeCondition;

// The dot keeps the three prefixes apart: "attributeMin.x" does not start with "attribute.", so
// the order in which they are tested doesn't matter.
constexpr std::string_view kAttribute = "attribute.";
constexpr std::string_view kAttributeMin = "attributeMin.";
constexpr std::string_view kAttributeMax = "attributeMax.";
constexpr int kRebindCooldownDays = 31;

// A value of blanks alone counts as absent, so an empty form field sent along sets no filter.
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
  // A bound of 0 is valid and differs from no bound, which comes back as nullopt above.
  if (!cents || *cents < 0)
    throw http::ApiError::validation("金额范围须为不小于 0 的数字，最多两位小数");
  return cents;
}

store::MoneyRange moneyRange(const http::Request& request, std::string_view minName,
                             std::string_view maxName) {
  store::MoneyRange range{moneyBound(request, minName), moneyBound(request, maxName)};
  // One bound may stand alone and equal bounds are fine; "100" to "50" gives 10000 > 5000 cents
  // and is refused.
  if (range.low && range.high && *range.low > *range.high) {
    throw http::ApiError::validation("最低金额不可大于最高金额");
  }
  return range;
}

// `createdFrom`/`createdTo`: a whole day (YYYY-MM-DD, inclusive) or an ISO timestamp.
void readCreatedRange(AccountFilter& filter, const http::Request& request) {
  const auto bound = [&](std::string_view name) -> std::optional<std::string> {
    auto text = present(request, name);
    if (!text) return std::nullopt;
    // The shape picks the parser, so "2024-13-01" is judged as a day and refused, never tried as a
    // timestamp. The length test comes first and keeps the two index reads in range.
    const bool dayShaped = text->size() == 10 && (*text)[4] == '-' && (*text)[7] == '-';
    if (dayShaped ? !parseDay(*text) : !parseUtc(*text)) {
      throw http::ApiError::validation("创建时间格式不正确，请使用 YYYY-MM-DD 或完整时间");
    }
    return text;
  };
  filter.createdFrom = bound("createdFrom");
  if (const auto to = bound("createdTo")) {
    // A day moves on by one: "2024-03-31" sets createdBefore to "2024-04-01", so the whole 31st
    // lies before the bound. A timestamp goes unshifted into createdUntil.
    if (const auto day = parseDay(*to)) {
      filter.createdBefore = formatDay(*day + std::chrono::days(1));
    } else {
      filter.createdUntil = *to;
    }
  }
}

// The status row of `status` or `statuses`: the ticked texts in their fixed order (every
// status when the row is not narrowed) and the row itself (none when not narrowed).
std::pair<std::vector<std::string_view>, std::optional<store::StatusRow>> statusRow(
    const http::Request& request) {
  std::vector<std::string_view> ticked;
  // Keeps the entry of the fixed list, not the argument: the argument can view into `single` or
  // `list`, which end with the if statement below, while `ticked` is read after it. A status named
  // twice is kept once.
  const auto tick = [&](std::string_view text) {
    const auto& order = shelfStateTexts();
    const auto known = std::find(order.begin(), order.end(), text);
    if (known == order.end()) throw http::ApiError::validation("状态不正确");
    if (std::find(ticked.begin(), ticked.end(), *known) == ticked.end()) ticked.push_back(*known);
  };
  // `status` wins when both names are sent. "all" or neither name leads to the last branch, not
  // narrowed; "none" ticks nothing and yields a row with both lists empty.
  if (const auto single = present(request, "status")) {
    tick(*single);
  } else if (const auto list = present(request, "statuses"); list && *list != "all") {
    if (*list != "none") {
      std::size_t start = 0;
      // With "a,b" the pieces start at 0 and 2, and start = 4 ends the loop. The <= lets a
      // trailing comma yield one more, empty piece, which tick judges like the others.
      while (start <= list->size()) {
        auto end = list->find(',', start);
        if (end == std::string::npos) end = list->size();
        tick(trimmed(std::string_view(*list).substr(start, end - start)));
        start = end + 1;
      }
    }
  } else {
    return {shelfStateTexts(), std::nullopt};
  }
  std::vector<std::string_view> ordered;
  store::StatusRow row;
  // Walking the fixed list, not `ticked`, makes the result independent of the order in the
  // request.
  for (const auto text : shelfStateTexts()) {
    if (std::find(ticked.begin(), ticked.end(), text) == ticked.end()) continue;
    ordered.push_back(text);
    // A text that is no sale status must name a health, since healthFromText is dereferenced
    // untested. A new shelf text has to be known to one of the two lookups, here and in
    // addFigures.
    if (const auto status = saleStatusFromText(text)) {
      row.saleStatuses.emplace_back(saleStatusCode(*status));
    } else {
      row.healths.emplace_back(healthCode(*healthFromText(text)));
    }
  }
  return {std::move(ordered), std::move(row)};
}

// Query names that leave the figures to the running summary (with game, status and health).
bool onlySummaryFilters(const http::Request& request) {
  static const std::vector<std::string_view> kSummaryNames = {
      "page",   "pageSize", "sortBy",   "sortOrder",    "view",
      "gameId", "status",   "statuses", "accountStatus"};
  // Blank values don't count as filters. A bracketed name or one missing from the list, such as
  // `tagId`, answers false and leads to totals over the full filter. A name belongs in the list
  // only if the SummaryScope carries it or it leaves the set of accounts unchanged, as paging,
  // sorting and `view` do.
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
void readAttributeFilters(AccountFilter& filter, const http::Request& request,
                          store::GameAccountStore& store) {
  for (const auto& field : request.queryString().fields()) {
    if (!field.path.empty() || field.value.empty()) continue;
    const std::string_view name = field.name;
    if (name.starts_with(kAttribute)) {
      AttributeCondition condition;
      condition.definitionId = std::string(name.substr(kAttribute.size()));
      const auto kind = store.attributeValueType(condition.definitionId);
      // A definition without a known value type is compared with Equals and raises no error.
      condition.kind = kind && *kind == "string" ? AttributeCondition::Kind::Contains
                                                 : AttributeCondition::Kind::Equals;
      condition.text = field.value;
      filter.attributes.push_back(std::move(condition));
    } else if (name.starts_with(kAttributeMin) || name.starts_with(kAttributeMax)) {
      const bool isMin = name.starts_with(kAttributeMin);
      AttributeCondition condition;
      condition.definitionId =
          std::string(name.substr(isMin ? kAttributeMin.size() : kAttributeMax.size()));
      condition.kind = isMin ? AttributeCondition::Kind::AtLeast : AttributeCondition::Kind::AtMost;
      // parseMoney serves as the decimal reader here: "1.5" becomes 150 hundredths.
      const auto bound = parseMoney(field.value);  // a decimal number with up to two places
      if (!bound || *bound < 0) throw http::ApiError::validation("属性范围须为不小于 0 的数字");
      condition.hundredths = *bound;
      filter.attributes.push_back(std::move(condition));
    }
  }
}

void readDataIssue(AccountFilter& filter, const http::Request& request,
                   const Visibility& visibility) {
  const auto issue = present(request, "dataIssue");
  if (!issue) return;
  if (*issue == "cost-missing") {
    // Without the cost right the filter is dropped silently, so the list doesn't tell the reader
    // which accounts lack a cost. An unknown issue name is ignored as well.
    if (visibility.cost) filter.dataIssue = store::DataIssue::CostMissing;
  } else if (*issue == "acquired-missing") {
    filter.dataIssue = store::DataIssue::AcquiredMissing;
  } else if (*issue == "organize") {
    filter.matchesNothing = true;  // no account has open issues yet
  }
}

// The filters on the accounts' store listings. `codes` are split on spaces, commas and line
// breaks (at most 200 numbers).
void readListingFilters(AccountFilter& filter, const http::Request& request) {
  filter.listingPlatform = present(request, "listingChannelId");
  filter.listingState = present(request, "channelState");
  filter.reviewResult = present(request, "reviewResult");
  if (const auto codes = present(request, "codes")) {
    std::vector<std::string> numbers;
    std::string current;
    // The added blank flushes the last number inside the loop: "A1,B2" stores A1 at the comma and
    // B2 at the blank. Separators in a row add nothing.
    for (const char c : *codes + " ") {
      if (c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t') {
        if (!current.empty()) numbers.push_back(std::move(current));
        // The move above leaves `current` in an unspecified state; clearing it makes it usable for
        // the next number.
        current.clear();
      } else {
        current += c;
      }
    }
    if (numbers.size() > 200) throw http::ApiError::validation("商品编号最多 200 个");
    // Codes made of separators alone set no filter, rather than one that matches no number.
    if (!numbers.empty()) filter.productCodes = std::move(numbers);
    filter.codePlatform = present(request, "codeChannel");
  }
}

// `name=v` and `name[]=v` of the plain filters.
void readPlainFilters(AccountFilter& filter, const http::Request& request) {
  const auto& names = store::GameAccountStore::listNames();
  for (const auto& field : request.queryString().fields()) {
    // `name[]` arrives as a path with one empty part; deeper or named brackets are skipped.
    const bool listed = field.path.size() == 1 && field.path.front().empty();
    if (!field.path.empty() && !listed) continue;
    if (!names.filters(field.name) || field.value.empty()) continue;
    // Repeats add up: gameId=a&gameId=b gives {a, b} for that name. Names the store doesn't list
    // as filters are passed over without an error, since other readers handle their own.
    filter.anyOf[field.name].push_back(field.value);
  }
}

}  // namespace

AccountListQuery readAccountList(const http::Request& request, store::GameAccountStore& store,
                                 const Visibility& visibility, std::string_view today) {
  AccountListQuery query;
  const auto list = http::readListRequest(request, &store::GameAccountStore::listNames());
  query.page = *list.page;
  const bool recoveryView = present(request, "view") == "recovery";
  // The recovery view changes nothing here but the default sort key, and an explicit sortBy
  // overrides it. The direction is descending for whatever isn't "asc".
  query.order.key = list.sortBy.value_or(recoveryView ? "acquiredAt" : "createdAt");
  query.order.direction = present(request, "sortOrder") == "asc" ? store::SortDirection::Ascending
                                                                 : store::SortDirection::Descending;
  auto& filter = query.filter;
  readPlainFilters(filter, request);
  filter.keyword = list.keyword;
  // The wider right wins: allLogins outranks ownLogins, and a reader with neither gets None.
  filter.loginSearch = visibility.allLogins   ? store::LoginSearch::All
                       : visibility.ownLogins ? store::LoginSearch::Own
                                              : store::LoginSearch::None;
  filter.readerId = visibility.userId;
  filter.vendor = present(request, "vendor");
  // Filled side by side with the filter, since both must describe the same accounts: a condition
  // added to one and not to the other would make figures and rows disagree.
  store::SummaryScope scope;
  scope.gameId = present(request, "gameId");
  if (const auto health = present(request, "accountStatus")) {
    const auto code = healthFromText(*health);
    if (!code) throw http::ApiError::validation("账号状态不正确");
    scope.health = std::string(healthCode(*code));
    filter.health = scope.health;
  }
  auto [ticked, row] = statusRow(request);
  query.statuses = std::move(ticked);
  // Copied before the next statement moves the row into the filter.
  scope.statusRow = row;
  filter.statusRow = std::move(row);
  filter.sellingPrice = moneyRange(request, "minPrice", "maxPrice");
  filter.salePrice = moneyRange(request, "minSalePrice", "maxSalePrice");
  if (visibility.cost) filter.costPrice = moneyRange(request, "minCost", "maxCost");
  readCreatedRange(filter, request);
  // "1" asks for accounts with a phone, another non-blank value for those without; left out, it
  // doesn't filter. The screenshot filter works the same way.
  if (const auto phone = present(request, "hasPhone")) filter.hasPhone = *phone == "1";
  if (const auto shots = present(request, "hasScreenshot")) filter.hasScreenshot = *shots == "1";
  if (const auto cooldown = present(request, "rebindCooldown")) {
    const auto day = parseDay(today.substr(0, 10));
    // `today` comes from the calling code, not the request, so a bad one is a logic error and not
    // a validation error.
    if (!day) throw std::logic_error("today is not a day: " + std::string(today));
    // With today 2024-05-01 the cutoff is 2024-03-31. "active" takes rebind days after it, "none"
    // those up to it, and other values filter nothing.
    const auto cutoff = formatDay(*day - std::chrono::days(kRebindCooldownDays));
    if (*cooldown == "active") {
      filter.rebindAfter = cutoff;
    } else if (*cooldown == "none") {
      filter.rebindNotAfter = cutoff;
    }
  }
  filter.tagId = present(request, "tagId");
  // An account without a recovery status counts as completed and settled-pending.
  if (const auto recovery = present(request, "recoveryStatus")) {
    filter.recoveryStatuses = std::vector<std::string>{*recovery};
    // The added empty string stands for "no status", so this searches {"已完成", ""}.
    if (*recovery == "已完成") filter.recoveryStatuses->emplace_back();
  }
  if (const auto settle = present(request, "recoverySettleStatus")) {
    filter.recoverySettleStatuses = std::vector<std::string>{*settle};
    if (*settle == "待结算") filter.recoverySettleStatuses->emplace_back();
  }
  readDataIssue(filter, request, visibility);
  readListingFilters(filter, request);
  readAttributeFilters(filter, request, store);
  if (onlySummaryFilters(request)) query.summary = std::move(scope);
  return query;
}

// Assigns `stats` as a whole, with `online` empty, so a caller that fills `online` must do so
// afterwards.
void addFigures(json& answer, const store::AccountTotals& totals,
                const std::vector<std::string_view>& statuses, const Visibility& visibility) {
  // A status counts the accounts of the list that it matches: those of its sale status, or of
  // its health for "问题号" and "作废号"; an account may count under two of them.
  const auto countOf = [](const std::map<std::string, std::int64_t>& counts,
                          std::string_view code) {
    // A code without an entry has no accounts and counts as 0.
    const auto it = counts.find(std::string(code));
    return it == counts.end() ? std::int64_t{0} : it->second;
  };
  json counts = json::array();
  for (const auto text : statuses) {
    const auto status = saleStatusFromText(text);
    const auto count = status ? countOf(totals.bySaleStatus, saleStatusCode(*status))
                              : countOf(totals.byHealth, healthCode(*healthFromText(text)));
    counts.push_back({{"status", text}, {"count", count}});
  }
  json stats = {
      {"avgStockDays", nullptr}, {"statuses", std::move(counts)}, {"online", json::array()}};
  // Without stock the average stays null and no division by zero takes place. Otherwise it is
  // rounded down: 17 days over 5 accounts are 3.4 and show as 3.
  if (totals.stockCount > 0) {
    stats["avgStockDays"] = std::floor(static_cast<double>(totals.stockDaysSum) /
                                       static_cast<double>(totals.stockCount));
  }
  answer["totalSellingPrice"] = formatMoney(totals.totalSellingPrice);
  // Without the right the cost keys are missing from the answer, not null.
  if (visibility.cost) {
    answer["totalCost"] = formatMoney(totals.totalCost);
    stats["expectedProfit"] = formatMoney(totals.expectedProfit);
    stats["profitCovered"] = totals.profitCovered;
  }
  answer["stats"] = std::move(stats);
}

}  // namespace lx::game_accounts
