// A game account of a tenant's inventory: the stored record, its two status axes (sale status
// and health, kept as stable codes and answered as the workbench's texts), and its JSON forms.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/utc_time.h"

namespace lx::game_accounts {

enum class SaleStatus { Unlisted, Listed, Selling, Sold, AfterSale };
enum class Health { Normal, Problem, Void };

std::string_view saleStatusCode(SaleStatus status);  // "unlisted" …
std::string_view saleStatusText(SaleStatus status);  // "待上架" …
std::optional<SaleStatus> saleStatusFromCode(std::string_view code);
std::optional<SaleStatus> saleStatusFromText(std::string_view text);
std::string_view healthCode(Health health);  // "normal" …
std::string_view healthText(Health health);  // "正常" …
std::optional<Health> healthFromCode(std::string_view code);
std::optional<Health> healthFromText(std::string_view text);

// The real-name verification states, in their fixed order.
inline constexpr std::array<std::string_view, 3> kRealNameStatuses{"可二次", "不可二次", "包人脸"};

// The two axes in one code (the store keeps it beside them): the health when it is not "正常",
// else the sale status. `shelfStateFromText` maps the seven texts of the status row ("待上架" …
// "作废号") to their codes.
std::string_view shelfStateCode(SaleStatus status, Health health);
std::optional<std::string_view> shelfStateFromText(std::string_view text);
std::string_view shelfStateText(std::string_view code);
// The seven status texts in their fixed order.
const std::vector<std::string_view>& shelfStateTexts();

// The valid stock of the inventory figures (cost and price sums, stock age, expected profit):
// accounts not sold, not in an after-sale and not voided, that is, sale status "待上架",
// "已上架" or "出售中" and health other than "作废号". The store's queries are built from these
// two lists, so that the rule lives here alone.
const std::vector<SaleStatus>& stockSaleStatuses();
inline constexpr Health kOutOfStockHealth = Health::Void;
bool inValidStock(SaleStatus status, Health health);

// A payment to the seller of an account, recorded against its recovery order. `by` is the
// user who recorded it, or "system" for an automatic entry.
struct RecoverySettlement {
  std::string id;
  std::int64_t amount = 0;  // cents
  std::string by;
  std::string byName;
  std::string at;
  std::string notes;
};

struct SaleRefund {
  std::int64_t amount = 0;  // cents
  std::string reason;
  bool returned = false;  // the account came back with the refund
  std::string refundedAt;
};

// The sale of an account on a trading platform; an account has at most one that was not
// cancelled, its current sale.
struct AccountSale {
  std::string id;
  std::string channelId;    // the platform's code
  std::string channelName;  // as shown when sold
  std::string orderNo;
  std::optional<std::int64_t> salePrice;  // none: only the platform's list price is known
  std::vector<SaleRefund> refunds;
  std::optional<std::string> soldAt;       // went "出售中"
  std::optional<std::string> completedAt;  // went "已售出"
  std::string createdAt;

  std::int64_t refunded() const;
};

struct GameAccount {
  std::string id;
  std::string tenantId;
  std::string number;
  std::int64_t version = 1;
  std::string gameId;
  std::string accountType;
  std::string serverId;
  std::string loginAccount;
  std::optional<std::string> passwordSealed;  // never leaves the service
  std::string uid;
  std::string realNameStatus;
  std::optional<std::int64_t> costPrice;  // cents
  std::optional<std::int64_t> sellingPrice;
  bool negotiable = true;
  std::string boundPhone;
  std::string sellerPhone;
  std::string recoveryEmployeeId;
  std::string recoveryChannelId;
  std::optional<std::string> recoveryPaidAt;
  std::string distributionTagId;
  std::vector<std::string> tagIds;
  std::optional<std::string> rebindAt;  // YYYY-MM-DD
  std::string productTitle;
  std::string productDescription;
  std::string notes;
  nlohmann::json gameAttributes = nlohmann::json::object();
  SaleStatus status = SaleStatus::Unlisted;
  Health health = Health::Normal;
  std::string problemReason;
  std::string voidReason;
  std::string voidSource;
  std::string mergedInto;
  std::string recoveryStatus;
  std::string recoverySettleStatus;
  std::string dataSource = "manual";
  std::string syncSource;
  std::string createdBy;
  std::optional<std::string> acquiredAt;
  std::optional<std::string> stockedAt;
  std::optional<std::string> listedAt;
  std::string createdAt;
  std::string updatedAt;

  // Names resolved from the catalogue when read (not stored on the account).
  std::string gameName;
  std::string accountTypeName;
  std::string serverName;

  // The companion records, read with the account where an answer shows them: the payments of
  // its recovery order (whose payable amount is the cost price) and its current sale.
  std::vector<RecoverySettlement> settlements;
  std::optional<AccountSale> sale;
};

// The context a game password is sealed under, so that it opens only on its own account.
std::string passwordContext(const GameAccount& account);

// What the reader may see of an account.
struct Visibility {
  bool cost = false;  // `account.cost`: cost price and profit figures
  // The game login: everyone's with `account.credentials` or as an administrator who may edit;
  // the own accounts' for a creator who may edit; otherwise "***".
  bool allLogins = false;
  bool ownLogins = false;
  std::string userId;

  bool showsLogin(const GameAccount& account) const {
    return allLogins || (ownLogins && account.createdBy == userId);
  }
};

// A login hidden from the reader.
inline constexpr std::string_view kHiddenLogin = "***";

// The recovery status of an account whose recovery order is still open.
inline constexpr std::string_view kRecoveryOpen = "回收中";

// The whole record as answered (detail, create, update). The password never appears, only
// `hasPassword`; cost values only with `visibility.cost`: the cost price, the recovery order
// (its payable amount is the cost price) and the profit of the sale. `today` counts the rebind
// cooldown.
nlohmann::json toJson(const GameAccount& account, const Visibility& visibility, Day today);
// A list row: the record without the product description and the attribute values.
nlohmann::json toSummaryJson(const GameAccount& account, const Visibility& visibility, Day today);

// Days left of the monthly rebind cooldown (31 days after `rebindAt`) on `today` (YYYY-MM-DD).
std::int64_t rebindCooldownDays(std::string_view rebindAt, std::string_view today);

}  // namespace lx::game_accounts
