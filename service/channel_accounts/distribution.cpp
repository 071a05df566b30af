/*
 * Checks a store's distribution settings, converts them to and from JSON, and computes the store's
 * price from them. distributionFrom lays the given keys over a base, passing each through a helper
 * that throws http::ApiError on a bad value. readDistribution sends stored text through the same
 * checks but answers failure with defaults, and toJson writes the same keys back. Amounts are text
 * in JSON and integer cents in memory, where storeQuote uses them.
 */
#include "channel_accounts/distribution.h"

#include <algorithm>
#include <regex>

#include "common/money.h"
#include "http/api_error.h"

namespace lx::channel_accounts {

namespace {

using nlohmann::json;

[[noreturn]] void refuse(const std::string& label, const std::string& message) {
  throw http::ApiError::validation(label + message);
}

std::int64_t wholeIn(const json& value, const std::string& label, std::int64_t least,
                     std::int64_t most) {
  // A number written with a decimal point is refused, even 5.0. An unsigned value too large for
  // int64 turns negative when read and fails the minimum, since callers pass 0 or 1 as `least`.
  if (!value.is_number_integer()) refuse(label, "须为整数");
  const auto number = value.get<std::int64_t>();
  if (number < least) refuse(label, "最小 " + std::to_string(least));
  if (number > most) refuse(label, "最大 " + std::to_string(most));
  return number;
}

bool flagOf(const json& value, const std::string& label) {
  if (!value.is_boolean()) refuse(label, "须为开或关");
  return value.get<bool>();
}

// An amount as decimal yuan text (or a number): at most 8 integer digits and 2 decimals.
std::optional<std::int64_t> amountOf(const json& value, bool signedAllowed) {
  std::string text;
  if (value.is_string()) {
    text = value.get<std::string>();
  } else if (value.is_number_integer()) {
    // A JSON integer counts whole yuan, so 12 is read like "12". A fractional amount must come as
    // text such as "12.5"; a floating-point number is refused.
    text = std::to_string(value.get<std::int64_t>());
  } else {
    return std::nullopt;
  }
  static const std::regex kSigned(R"(-?[0-9]{1,8}(\.[0-9]{1,2})?)");
  static const std::regex kUnsigned(R"([0-9]{1,8}(\.[0-9]{1,2})?)");
  if (!std::regex_match(text, signedAllowed ? kSigned : kUnsigned)) return std::nullopt;
  return parseMoney(text);
}

std::int64_t markupOf(const json& value, const std::string& label) {
  const auto cents = amountOf(value, true);
  if (!cents) refuse(label, "须为金额，最多两位小数，可为负数");
  return *cents;
}

bool isClock(const std::string& text) {
  // Both parts need two digits and "24:00" does not match. windowsOf depends on this fixed width
  // to compare times as text.
  static const std::regex kClock(R"(([01][0-9]|2[0-3]):[0-5][0-9])");
  return std::regex_match(text, kClock);
}

std::vector<TimeWindow> windowsOf(const json& value) {
  if (!value.is_array()) refuse("翻新时段", "格式不正确");
  if (value.empty()) refuse("翻新时段", "至少一段");
  if (value.size() > 5) refuse("翻新时段", "最多 5 段");
  std::vector<TimeWindow> windows;
  for (const auto& entry : value) {
    const auto label = "翻新时段第 " + std::to_string(windows.size() + 1) + " 段";
    if (!entry.is_object()) refuse(label, "格式不正确");
    // value() with a null default copes with a missing key; entry["start"] is read only once the
    // key is known to hold a string, because operator[] on a const object requires the key to
    // exist.
    const auto start = entry.value("start", json()).is_string() ? entry["start"].get<std::string>()
                                                                : std::string();
    const auto end =
        entry.value("end", json()).is_string() ? entry["end"].get<std::string>() : std::string();
    if (!isClock(start) || !isClock(end)) refuse(label, "格式为 HH:MM");
    // Text order equals time order here: "09:30" < "10:00". A window across midnight, such as
    // 22:00 to 02:00, is refused and has to be entered as two.
    if (end <= start) refuse(label, "结束时间须晚于开始时间");
    windows.push_back({start, end});
  }
  return windows;
}

std::vector<PriceRange> rangesOf(const json& value) {
  if (!value.is_array()) refuse("区间价格", "格式不正确");
  // An empty list is accepted, unlike in windowsOf, and removes all ranges.
  if (value.size() > 10) refuse("区间价格", "最多 10 个");
  std::vector<PriceRange> ranges;
  for (const auto& entry : value) {
    const auto label = "区间价格第 " + std::to_string(ranges.size() + 1) + " 行";
    if (!entry.is_object()) refuse(label, "格式不正确");
    PriceRange range;
    const auto min = amountOf(entry.value("min", json()), false);
    if (!min) refuse(label + "最小价格", "须为金额，最多两位小数");
    range.minCents = *min;
    const auto& max = entry.value("max", json());
    // A missing, null or empty maximum means no upper limit; toJson writes that case as an empty
    // string.
    const bool noMax = max.is_null() || (max.is_string() && max.get<std::string>().empty());
    if (!noMax) {
      const auto cents = amountOf(max, false);
      if (!cents) refuse(label + "最大价格", "须为金额，最多两位小数");
      // The maximum is exclusive in storeQuote, so a range with equal ends would match no price.
      if (*cents <= range.minCents) refuse(label + "最大价格", "须大于最小价格");
      range.maxCents = *cents;
    }
    range.ratio = wholeIn(entry.value("ratio", json()), label + "比例", 1, 1000);
    // A missing markup counts as 0, but an explicit null is refused. The ratio above has no
    // default and must be given.
    range.markupCents = markupOf(entry.value("markup", json("0")), label + "固定加价");
    ranges.push_back(range);
  }
  return ranges;
}

std::vector<std::string> gameIdsOf(const json& value) {
  if (!value.is_array()) refuse("指定翻新游戏", "格式不正确");
  std::vector<std::string> ids;
  for (const auto& entry : value) {
    if (!entry.is_string() || entry.get<std::string>().empty() ||
        entry.get<std::string>().size() > 64) {
      refuse("指定翻新游戏", "格式不正确");
    }
    const auto id = entry.get<std::string>();
    // Repeats are dropped with the first position kept, so the limit of 500 below counts distinct
    // ids.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  if (ids.size() > 500) refuse("指定翻新游戏", "过多");
  return ids;
}

}  // namespace

Distribution distributionFrom(const json& value, Distribution base) {
  if (value.is_null()) return base;
  if (!value.is_object()) throw http::ApiError::validation("分发设置格式不正确");
  auto d = std::move(base);
  // A missing or null key keeps the base's value, which allows partial updates. To empty a list,
  // the caller sends [], which renovateWindows does not accept.
  const auto has = [&](const char* key) { return value.contains(key) && !value[key].is_null(); };
  if (has("listDelayMinutes"))
    d.listDelayMinutes = wholeIn(value["listDelayMinutes"], "上架延迟", 0, 1440);
  if (has("intervalSeconds"))
    d.intervalSeconds = wholeIn(value["intervalSeconds"], "操作间隔", 0, 600);
  if (has("pushEnabled")) d.pushEnabled = flagOf(value["pushEnabled"], "改价与资料同步到平台");
  if (has("renovateEnabled")) d.renovateEnabled = flagOf(value["renovateEnabled"], "自动翻新");
  if (has("renovateWindows")) d.renovateWindows = windowsOf(value["renovateWindows"]);
  if (has("renovateAfterDays"))
    d.renovateAfterDays = wholeIn(value["renovateAfterDays"], "翻新周期", 1, 90);
  if (has("renovateDailyLimit"))
    d.renovateDailyLimit = wholeIn(value["renovateDailyLimit"], "每天翻新上限", 0, 1000);
  if (has("renovateGameIds")) d.renovateGameIds = gameIdsOf(value["renovateGameIds"]);
  if (has("ratio")) d.ratio = wholeIn(value["ratio"], "默认比例", 1, 1000);
  if (has("markup")) d.markupCents = markupOf(value["markup"], "默认固定加价");
  if (has("priceRanges")) d.priceRanges = rangesOf(value["priceRanges"]);
  return d;
}

json toJson(const Distribution& d) {
  json windows = json::array();
  for (const auto& window : d.renovateWindows) {
    windows.push_back({{"start", window.start}, {"end", window.end}});
  }
  json ranges = json::array();
  for (const auto& range : d.priceRanges) {
    ranges.push_back({{"min", formatMoney(range.minCents)},
                      {"max", range.maxCents ? formatMoney(*range.maxCents) : std::string()},
                      {"ratio", range.ratio},
                      {"markup", formatMoney(range.markupCents)}});
  }
  return {{"listDelayMinutes", d.listDelayMinutes},
          {"intervalSeconds", d.intervalSeconds},
          {"pushEnabled", d.pushEnabled},
          {"renovateEnabled", d.renovateEnabled},
          {"renovateWindows", windows},
          {"renovateAfterDays", d.renovateAfterDays},
          {"renovateDailyLimit", d.renovateDailyLimit},
          {"renovateGameIds", d.renovateGameIds},
          {"ratio", d.ratio},
          {"markup", formatMoney(d.markupCents)},
          {"priceRanges", ranges}};
}

Distribution readDistribution(const std::string& stored) {
  // With exceptions turned off, malformed or empty text gives a discarded value instead of
  // throwing.
  const auto value = json::parse(stored, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return {};
  try {
    return distributionFrom(value);
  } catch (const http::ApiError&) {
    // One bad field drops the whole stored object; valid fields beside it are not kept.
    return {};
  }
}

std::int64_t storeQuote(std::int64_t priceCents, const Distribution& distribution) {
  auto ratio = distribution.ratio;
  auto markup = distribution.markupCents;
  for (const auto& range : distribution.priceRanges) {
    // The first matching range wins, so the order of the list matters where ranges overlap. The
    // minimum is included and the maximum is not; a price outside every range keeps the default
    // ratio and markup.
    if (priceCents >= range.minCents && (!range.maxCents || priceCents < *range.maxCents)) {
      ratio = range.ratio;
      markup = range.markupCents;
      break;
    }
  }
  const auto product = priceCents * ratio;
  // The ratio is a percentage, rounded to the nearest cent with halves away from zero: 1250 at 85
  // gives 106250, then 1063. Division truncates toward zero, so a negative product is negated,
  // rounded and negated back.
  const auto scaled = product >= 0 ? (product + 50) / 100 : -((-product + 50) / 100);
  // The markup is added after rounding and is not scaled by the ratio. A negative one can push the
  // sum below zero, which the clamp lifts to 0: 300 at 100 with -500 gives -200, then 0.
  return std::clamp<std::int64_t>(scaled + markup, 0, kMaxMoneyCents);
}

}  // namespace lx::channel_accounts
