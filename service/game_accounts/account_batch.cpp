/*
 * Applies one requested change of price, distribution tag or account tags to game accounts.
 * readBatchChange checks the body once and fills a BatchChange, in which a set optional means that
 * this part is to change; applyBatchChange then works on one account at a time. A malformed
 * request throws, while an account that cannot take the change yields a reason as text, so a
 * caller can go on with others.
 */
#include "game_accounts/account_batch.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "common/money.h"
#include "common/text.h"
#include "http/api_error.h"

namespace lx::game_accounts {

namespace {

// a × b / 10000, rounded half away from zero (b in hundredths of a percent); nothing when the
// product leaves 64 bits (the result would be far beyond any price then).
std::optional<std::int64_t> percentOf(std::int64_t amount, std::int64_t hundredthsOfPercent) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(amount, hundredthsOfPercent, &product)) return std::nullopt;
  // 10% (1000) of 12345 cents gives 12345000, so 1234 plus 5000 / 5000 makes 1235. The remainder
  // keeps the sign, so -1000 gives -1235.
  return product / 10000 + (product % 10000) / 5000;
}

}  // namespace

BatchChange readBatchChange(const http::JsonBody& body) {
  BatchChange change;
  if (body.has("distributionTagId")) {
    change.distributionTagId = body.text("distributionTagId").value_or("");
  }
  if (body.has("tagIds")) {
    change.tagIds = body.texts("tagIds").value_or(std::vector<std::string>{});
    change.tagMode = body.text("tagMode").value_or("");
    if (change.tagMode != "add" && change.tagMode != "remove" && change.tagMode != "set") {
      throw http::ApiError::validation("标签修改方式只能是添加、移除或替换");
    }
    // With "set" an empty list is valid and removes the account's tags.
    if (change.tagMode != "set" && change.tagIds->empty()) {
      throw http::ApiError::validation("请选择账号标签");
    }
  }
  if (const auto* price = body.member("priceChange")) {
    if (!price->is_object()) http::throwMalformedMember("priceChange");
    const http::JsonBody priceBody(*price);
    change.priceMode = priceBody.text("mode").value_or("");
    if (*change.priceMode != "set" && *change.priceMode != "add" &&
        *change.priceMode != "percent") {
      throw http::ApiError::validation("改价方式不正确");
    }
    // The money parser reads percentages too: "12.5" becomes 1250, meaning cents for "set" and
    // "add" but hundredths of a percent for "percent". Negative values lower the price in the
    // latter two modes.
    const auto value = parseMoney(priceBody.text("value").value_or(""));
    if (!value) throw http::ApiError::validation("请填写正确的金额，最多两位小数");
    if (*change.priceMode == "set" && *value < 0) {
      throw http::ApiError::validation("报价不能为负数");
    }
    if (*value > kMaxMoneyCents || *value < -kMaxMoneyCents) {
      throw http::ApiError::validation(*change.priceMode == "percent" ? "调整比例超出范围"
                                                                      : moneyLimitMessage());
    }
    change.priceValue = *value;
  }
  if (!change.distributionTagId && !change.tagIds && !change.priceMode) {
    throw http::ApiError::validation("请选择要修改的内容");
  }
  return change;
}

std::optional<std::string> applyBatchChange(GameAccount& account, const BatchChange& change) {
  // The price goes first because it is the one part that can fail: when a reason is returned,
  // nothing on the account has changed.
  if (change.priceMode) {
    std::int64_t price = change.priceValue;
    if (*change.priceMode != "set") {
      if (!account.sellingPrice) return "账号还没有报价";
      const auto delta = *change.priceMode == "add"
                             ? std::optional(change.priceValue)
                             : percentOf(*account.sellingPrice, change.priceValue);
      // An overflow in either step becomes the largest integer, so that the limit check below
      // refuses it and no wrapped price is stored.
      if (!delta || __builtin_add_overflow(*account.sellingPrice, *delta, &price)) {
        price = std::numeric_limits<std::int64_t>::max();
      }
    }
    if (price < 0) return "调整后的报价不能为负数";
    if (price > kMaxMoneyCents) return "调整后的报价超过上限 " + formatMoney(kMaxMoneyCents);
    account.sellingPrice = price;
  }
  if (change.distributionTagId) account.distributionTagId = *change.distributionTagId;
  if (change.tagIds) {
    auto& tags = account.tagIds;
    if (change.tagMode == "set") {
      tags = *change.tagIds;
    } else if (change.tagMode == "add") {
      tags.insert(tags.end(), change.tagIds->begin(), change.tagIds->end());
    } else {
      std::erase_if(tags, [&](const std::string& tag) {
        return std::find(change.tagIds->begin(), change.tagIds->end(), tag) != change.tagIds->end();
      });
    }
    // unique drops only neighbouring duplicates, so the sort must come first: adding b and c to b
    // and a gives a, b, c.
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
  }
  return std::nullopt;
}

}  // namespace lx::game_accounts
