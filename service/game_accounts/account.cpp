/*
 * Turns a game account's statuses, amounts and dates into the codes, texts and JSON that callers
 * read, and status codes and texts back into enums. Two tables indexed by enum value serve the
 * lookups in both directions, and the shelf state folds both status axes into one code. toJson
 * extends toSummaryJson, which calls the recovery-order and sale helpers as the reader's
 * Visibility allows. Amounts stay in integer cents until formatMoney writes them.
 */
#include "game_accounts/account.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "common/money.h"
#include "common/utc_time.h"

namespace lx::game_accounts {

namespace {

using nlohmann::json;

struct Named {
  std::string_view code;
  std::string_view text;
};

// Rows must keep the order of SaleStatus: saleStatusCode indexes by the enum value and byCode
// casts the index back, so swapped rows would give accounts another status. The same holds for
// kHealth and Health.
constexpr std::array<Named, 5> kSaleStatuses{{{"unlisted", "待上架"},
                                              {"listed", "已上架"},
                                              {"selling", "出售中"},
                                              {"sold", "已售出"},
                                              {"after_sale", "售后中"}}};
constexpr std::array<Named, 3> kHealth{
    {{"normal", "正常"}, {"problem", "问题号"}, {"void", "作废号"}}};

// The row index is the result: "selling" is found at index 2 and becomes SaleStatus::Selling. An
// unknown code gives nothing.
template <typename Enum, std::size_t N>
std::optional<Enum> byCode(const std::array<Named, N>& names, std::string_view code) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i].code == code) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

template <typename Enum, std::size_t N>
std::optional<Enum> byText(const std::array<Named, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i].text == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

// A missing amount becomes null, so a reader can tell an unknown price from a price of zero.
json money(const std::optional<std::int64_t>& cents) {
  return cents ? json(formatMoney(*cents)) : json(nullptr);
}

json optionalText(const std::optional<std::string>& text) {
  return text ? json(*text) : json(nullptr);
}

// The recovery order: owed to the seller is the cost price (unknown while it is missing), paid
// is what the settlements add up to.
json recoveryOrderJson(const GameAccount& account) {
  std::int64_t paid = 0;
  json settlements = json::array();
  for (const auto& settlement : account.settlements) {
    paid += settlement.amount;
    settlements.push_back({{"id", settlement.id},
                           {"amount", formatMoney(settlement.amount)},
                           {"by", settlement.by},
                           {"byName", settlement.byName},
                           {"at", settlement.at},
                           {"notes", settlement.notes}});
  }
  const auto& payable = account.costPrice;
  // With a cost of 10000 cents and payments of 4000 and 7000, paid is 11000 and unsettled is held
  // at 0 instead of -1000. Without a cost price, payable and unsettled are null while paid still
  // shows the sum.
  return {{"payableAmount", money(payable)},
          {"paidAmount", formatMoney(paid)},
          {"unsettledAmount",
           payable ? json(formatMoney(std::max<std::int64_t>(0, *payable - paid))) : json(nullptr)},
          {"settlements", std::move(settlements)}};
}

// The current sale; its profit (the sale price less refunds and the cost price) only for a
// reader who sees the cost.
json saleJson(const AccountSale& sale, const GameAccount& account, const Visibility& visibility) {
  const auto refunded = sale.refunded();
  json refunds = json::array();
  for (const auto& refund : sale.refunds) {
    refunds.push_back({{"amount", formatMoney(refund.amount)},
                       {"reason", refund.reason},
                       {"returned", refund.returned},
                       {"refundedAt", refund.refundedAt}});
  }
  json record = {{"salePrice", money(sale.salePrice)},
                 {"orderNo", sale.orderNo},
                 {"channelId", sale.channelId},
                 {"channelName", sale.channelName},
                 {"refundedAmount", refunded != 0 ? json(formatMoney(refunded)) : json(nullptr)},
                 {"refunds", std::move(refunds)},
                 {"soldAt", optionalText(sale.soldAt)},
                 {"completedAt", optionalText(sale.completedAt)}};
  // Without the cost right the key is left out; with it, null means that the sale price or the
  // cost price is missing. A sale at 50000 cents with 5000 refunded and a cost of 30000 gives
  // 15000, and a loss comes out negative.
  if (visibility.cost) {
    record["profit"] = sale.salePrice && account.costPrice
                           ? json(formatMoney(*sale.salePrice - refunded - *account.costPrice))
                           : json(nullptr);
  }
  return record;
}

// Shared by the days left and the end date in toSummaryJson, so that the two agree.
constexpr int kRebindCooldownDays = 31;

}  // namespace

std::string_view saleStatusCode(SaleStatus status) {
  return kSaleStatuses[static_cast<std::size_t>(status)].code;
}
std::string_view saleStatusText(SaleStatus status) {
  return kSaleStatuses[static_cast<std::size_t>(status)].text;
}
std::optional<SaleStatus> saleStatusFromCode(std::string_view code) {
  return byCode<SaleStatus>(kSaleStatuses, code);
}
std::optional<SaleStatus> saleStatusFromText(std::string_view text) {
  return byText<SaleStatus>(kSaleStatuses, text);
}
std::string_view healthCode(Health health) {
  return kHealth[static_cast<std::size_t>(health)].code;
}
std::string_view healthText(Health health) {
  return kHealth[static_cast<std::size_t>(health)].text;
}
std::optional<Health> healthFromCode(std::string_view code) {
  return byCode<Health>(kHealth, code);
}
std::optional<Health> healthFromText(std::string_view text) {
  return byText<Health>(kHealth, text);
}

// Health hides the sale status: a listed account marked as a problem gives "problem", and "listed"
// shows again once its health is normal.
std::string_view shelfStateCode(SaleStatus status, Health health) {
  return health == Health::Normal ? saleStatusCode(status) : healthCode(health);
}

std::optional<std::string_view> shelfStateFromText(std::string_view text) {
  if (const auto status = saleStatusFromText(text)) return saleStatusCode(*status);
  // The text of normal health is refused, because a normal account shows its sale status instead.
  if (const auto health = healthFromText(text); health && *health != Health::Normal) {
    return healthCode(*health);
  }
  return std::nullopt;
}

// The two tables share no code, so the order of the lookups does not matter. An unknown code gives
// an empty text.
std::string_view shelfStateText(std::string_view code) {
  if (const auto status = saleStatusFromCode(code)) return saleStatusText(*status);
  if (const auto health = healthFromCode(code)) return healthText(*health);
  return "";
}

// Built once, on the first call. The entries must match the texts in the two tables, or
// shelfStateFromText would not accept them.
const std::vector<std::string_view>& shelfStateTexts() {
  static const std::vector<std::string_view> texts{"待上架", "已上架", "出售中", "已售出",
                                                   "售后中", "问题号", "作废号"};
  return texts;
}

const std::vector<SaleStatus>& stockSaleStatuses() {
  static const std::vector<SaleStatus> statuses{SaleStatus::Unlisted, SaleStatus::Listed,
                                                SaleStatus::Selling};
  return statuses;
}

// A problem account still counts: listed with Problem is valid stock, while listed with Void and
// sold with Normal are not.
bool inValidStock(SaleStatus status, Health health) {
  const auto& stock = stockSaleStatuses();
  return health != kOutOfStockHealth &&
         std::find(stock.begin(), stock.end(), status) != stock.end();
}

std::int64_t AccountSale::refunded() const {
  std::int64_t sum = 0;
  for (const auto& refund : refunds) sum += refund.amount;
  return sum;
}

// Only the first ten characters are read, so a timestamp that starts with the date works too. Ten
// days after the rebind 31 - 10 = 21 days are left, and from the 31st day on the result is 0. A
// date that cannot be parsed also gives 0.
std::int64_t rebindCooldownDays(std::string_view rebindAt, std::string_view today) {
  const auto from = parseDay(rebindAt.substr(0, 10));
  const auto now = parseDay(today.substr(0, 10));
  if (!from || !now) return 0;
  const auto left = (*from + std::chrono::days(kRebindCooldownDays) - *now).count();
  return left > 0 ? left : 0;
}

// Sealing and opening must use the same text, so a change to this format would leave passwords
// already sealed unopenable.
std::string passwordContext(const GameAccount& account) {
  return "game-account-password:" + account.tenantId + "/" + account.id;
}

// What the reader may not see comes out in different ways: the login as a mask, the recovery order
// as null, the cost price and profit as missing keys. Settlements, sale and the resolved names
// must be filled in beforehand, since nothing is loaded here.
json toSummaryJson(const GameAccount& account, const Visibility& visibility, Day today) {
  json record = {
      {"id", account.id},
      {"number", account.number},
      {"version", account.version},
      {"gameId", account.gameId},
      {"gameName", account.gameName},
      {"accountType", account.accountType},
      {"accountTypeName", account.accountTypeName},
      {"serverId", account.serverId},
      {"serverName", account.serverName},
      {"loginAccount",
       visibility.showsLogin(account) ? account.loginAccount : std::string(kHiddenLogin)},
      {"hasPassword", account.passwordSealed.has_value()},
      {"uid", account.uid},
      {"realNameStatus", account.realNameStatus},
      {"sellingPrice", money(account.sellingPrice)},
      {"negotiable", account.negotiable},
      {"boundPhone", account.boundPhone},
      {"sellerPhone", account.sellerPhone},
      {"recoveryEmployeeId", account.recoveryEmployeeId},
      {"recoveryChannelId", account.recoveryChannelId},
      {"recoveryPaidAt", optionalText(account.recoveryPaidAt)},
      {"distributionTagId", account.distributionTagId},
      {"tagIds", account.tagIds},
      {"rebindAt", optionalText(account.rebindAt)},
      {"productTitle", account.productTitle},
      {"notes", account.notes},
      {"status", saleStatusText(account.status)},
      {"accountStatus", healthText(account.health)},
      {"problemReason", account.problemReason},
      {"voidReason", account.voidReason},
      {"voidSource", account.voidSource},
      {"mergedInto", account.mergedInto},
      {"recoveryStatus", account.recoveryStatus},
      {"recoverySettleStatus", account.recoverySettleStatus},
      {"recoveryOrder", visibility.cost ? recoveryOrderJson(account) : json(nullptr)},
      {"saleListingId", ""},
      {"sale", account.sale ? saleJson(*account.sale, account, visibility) : json(nullptr)},
      {"afterSaleOrder", nullptr},
      {"pendingDelistChannelIds", json::array()},
      {"scheduledListing", nullptr},
      {"channelStates", json::array()},
      {"listingChannelIds", json::array()},
      {"dataSource", account.dataSource},
      {"syncSource", account.syncSource},
      {"organizeTypes", json::array()},
      {"coverScreenshotId", ""},
      {"createdBy", account.createdBy},
      {"acquiredAt", optionalText(account.acquiredAt)},
      {"stockedAt", optionalText(account.stockedAt)},
      {"listedAt", optionalText(account.listedAt)},
      {"createdAt", account.createdAt},
      {"updatedAt", account.updatedAt},
  };
  if (visibility.cost) record["costPrice"] = money(account.costPrice);
  // Both cooldown keys are absent without a rebind date. If the date cannot be parsed, the days
  // are 0 and the end date is left out.
  if (account.rebindAt) {
    record["rebindCooldownDays"] = rebindCooldownDays(*account.rebindAt, formatDay(today));
    if (const auto from = parseDay(std::string_view(*account.rebindAt).substr(0, 10))) {
      record["rebindCooldownUntil"] = formatDay(*from + std::chrono::days(kRebindCooldownDays));
    }
  }
  return record;
}

// Starting from the summary keeps the cost and login rules the same in both forms.
json toJson(const GameAccount& account, const Visibility& visibility, Day today) {
  json record = toSummaryJson(account, visibility, today);
  record["productDescription"] = account.productDescription;
  record["gameAttributes"] = account.gameAttributes;
  return record;
}

}  // namespace lx::game_accounts
