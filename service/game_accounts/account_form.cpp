/*
 * Writes the members of a JSON body onto an account in place, through setters for plain text,
 * clearable text and money. An absent member leaves its field alone, so applyForm serves a fresh
 * account and a stored one alike. Checks run in between and look at the resulting account; the
 * first failure throws when earlier members are already written, so a caller must drop the account
 * then. Whether game, type and server exist is left to checkCatalogue in account_routes.cpp. The
 * password is handed back, not stored on the account.
 */
#include "game_accounts/account_form.h"

#include <algorithm>
#include <array>

#include "common/money.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "http/api_error.h"

namespace lx::game_accounts {

namespace {

using nlohmann::json;

// Also bounds the two phone fields, not just the UID.
constexpr std::size_t kMaxUidLength = 64;
constexpr std::size_t kMaxNotesLength = 1000;
constexpr std::size_t kMaxTextLength = 200;
constexpr std::size_t kMaxDescriptionLength = 10000;

void setText(const http::JsonBody& body, std::string_view name, std::string& field,
             std::size_t maxLength, std::string_view label) {
  auto value = body.text(name);
  if (!value) return;
  // A text of exactly maxLength passes: notes of 1000 characters are kept, 1001 throw. An empty
  // text passes too and clears the field.
  if (characterCount(*value) > maxLength) {
    throw http::ApiError::validation(std::string(label) + "最多 " + std::to_string(maxLength) +
                                     " 个字");
  }
  field = std::move(*value);
}

void setOptionalText(const http::JsonBody& body, std::string_view name,
                     std::optional<std::string>& field) {
  // has() must come first: it tells an absent member, which keeps the field, from one sent without
  // text, which resets it.
  if (!body.has(name)) return;
  auto value = body.text(name);
  if (!value || value->empty()) {
    field.reset();
  } else {
    field = std::move(*value);
  }
}

// Prices arrive as typed text (a number is taken as its text too); "" clears.
void setMoney(const http::JsonBody& body, std::string_view name,
              std::optional<std::int64_t>& field) {
  const auto* member = body.member(name);
  if (!body.has(name)) return;
  std::string text;
  // The member was sent but carries no value, which clears the price like "".
  if (member == nullptr) {
    field.reset();
    return;
  }
  if (member->is_string()) {
    text = trimmed(member->get<std::string>());
  } else if (member->is_number()) {
    // The number's own text takes the same path as typed text, so 12.5 and "12.5" both become 1250
    // cents.
    text = member->dump();
  } else {
    http::throwMalformedMember(name);
  }
  if (text.empty()) {
    field.reset();
    return;
  }
  const auto cents = parseMoney(text);
  // Zero and exactly kMaxMoneyCents are accepted; the field is written after the last check, so a
  // refused price leaves it as it was.
  if (!cents) throw http::ApiError::validation("金额最多两位小数");
  if (*cents < 0) throw http::ApiError::validation("金额不能为负数");
  if (*cents > kMaxMoneyCents) throw http::ApiError::validation(moneyLimitMessage());
  field = cents;
}

}  // namespace

std::optional<std::string> applyForm(GameAccount& account, const http::JsonBody& body,
                                     const FormRules& rules) {
  setText(body, "gameId", account.gameId, kMaxTextLength, "游戏");
  setText(body, "accountType", account.accountType, kMaxTextLength, "账号类型");
  setText(body, "serverId", account.serverId, kMaxTextLength, "区服");
  setText(body, "loginAccount", account.loginAccount, kMaxTextLength, "游戏账号");
  // Tests the account, not the body: an edit that omits the login passes on the stored one, a
  // creation without it fails.
  if (account.loginAccount.empty()) throw http::ApiError::validation("请填写游戏账号");
  setText(body, "uid", account.uid, kMaxUidLength, "UID");
  setText(body, "realNameStatus", account.realNameStatus, kMaxTextLength, "实名状态");
  if (!account.realNameStatus.empty() &&
      std::find(kRealNameStatuses.begin(), kRealNameStatuses.end(), account.realNameStatus) ==
          kRealNameStatuses.end()) {
    throw http::ApiError::validation("实名状态不正确");
  }
  // On creation the cost is taken whatever the right. On an edit without the right it isn't even
  // parsed, so a malformed cost raises no error there.
  if (rules.creating || rules.mayWriteCost) setMoney(body, "costPrice", account.costPrice);
  setMoney(body, "sellingPrice", account.sellingPrice);
  account.negotiable = body.flag("negotiable").value_or(account.negotiable);
  setText(body, "boundPhone", account.boundPhone, kMaxUidLength, "绑定手机");
  setText(body, "sellerPhone", account.sellerPhone, kMaxUidLength, "卖家手机");
  setText(body, "recoveryEmployeeId", account.recoveryEmployeeId, kMaxTextLength, "回收客服");
  setText(body, "recoveryChannelId", account.recoveryChannelId, kMaxTextLength, "收号渠道");
  setOptionalText(body, "recoveryPaidAt", account.recoveryPaidAt);
  // Either a full timestamp or a plain day will do, and the text stays as sent; rebindAt below
  // takes a day alone.
  if (account.recoveryPaidAt && !parseUtc(*account.recoveryPaidAt) &&
      !parseDay(*account.recoveryPaidAt)) {
    throw http::ApiError::validation("回收付款时间格式不正确");
  }
  setText(body, "distributionTagId", account.distributionTagId, kMaxTextLength, "分发标签");
  if (auto tags = body.texts("tagIds")) {
    // unique() drops neighbours only, hence the sort: ["b","","a","b"] becomes ["","a","b","b"],
    // then ["","a","b"], and without the blank ["a","b"].
    std::sort(tags->begin(), tags->end());
    tags->erase(std::unique(tags->begin(), tags->end()), tags->end());
    tags->erase(std::remove(tags->begin(), tags->end(), std::string()), tags->end());
    account.tagIds = std::move(*tags);
  }
  setOptionalText(body, "rebindAt", account.rebindAt);
  if (account.rebindAt && !parseDay(*account.rebindAt)) {
    throw http::ApiError::validation("换绑时间格式不正确");
  }
  setText(body, "productTitle", account.productTitle, kMaxTextLength, "商品标题");
  setText(body, "productDescription", account.productDescription, kMaxDescriptionLength,
          "商品描述");
  setText(body, "notes", account.notes, kMaxNotesLength, "账号备注");
  if (const auto* attributes = body.member("gameAttributes")) {
    if (!attributes->is_object()) http::throwMalformedMember("gameAttributes");
    // Stored {a:1, b:2} with a sent {a:null, c:[3]} ends as {b:2, c:[3]}. Lists and single values
    // pass here; nested objects are refused.
    for (const auto& [key, value] : attributes->items()) {
      if (value.is_null()) {
        account.gameAttributes.erase(key);
      } else if (value.is_object()) {
        http::throwMalformedMember("gameAttributes");
      } else {
        account.gameAttributes[key] = value;
      }
    }
  }
  auto password = body.rawText("password");
  // An empty password turns into "none sent", so the callers skip sealing and the stored one
  // stays. The limit below counts bytes, not characters.
  if (password && password->empty()) password.reset();
  if (password && password->size() > kMaxTextLength) {
    throw http::ApiError::validation("游戏密码过长");
  }
  return password;
}

}  // namespace lx::game_accounts
