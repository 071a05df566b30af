// Which game accounts a list, a count or the figures cover, and their order: typed, in the
// inventory's own terms. Handlers fill it from a request; the store alone turns it into SQL.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/list_params.h"

namespace lx::store {

struct MoneyRange {
  std::optional<std::int64_t> low;   // cents, inclusive
  std::optional<std::int64_t> high;  // cents, inclusive
};

// Whose logins a search may look in.
enum class LoginSearch {
  None,  // nobody's
  Own,   // those of the accounts the reader created (AccountFilter::readerId)
  All,
};

struct AttributeCondition {
  enum class Kind {
    Contains,  // a text attribute's value contains `text`
    Equals,    // the value (or one option of a list) is `text`
    AtLeast,   // a number attribute ≥ `hundredths` / 100
    AtMost,    // a number attribute ≤ `hundredths` / 100
  };
  std::string definitionId;
  Kind kind = Kind::Equals;
  std::string text;
  std::int64_t hundredths = 0;
};

enum class DataIssue { CostMissing, AcquiredMissing };

// The ticked statuses of the inventory's status row, split by axis: an account matches when
// its sale status is one of `saleStatuses` or its health one of `healths` (codes). A problem
// account that waits for listing is thus found both under "待上架" and under "问题号".
struct StatusRow {
  std::vector<std::string> saleStatuses;
  std::vector<std::string> healths;

  bool matches(std::string_view saleStatus, std::string_view health) const {
    return std::find(saleStatuses.begin(), saleStatuses.end(), saleStatus) != saleStatuses.end() ||
           std::find(healths.begin(), healths.end(), health) != healths.end();
  }
};

struct AccountFilter {
  // Filter name (a name of GameAccountStore::list()) -> accepted values: gameId, accountType,
  // serverId, realNameStatus, createdBy, recoveryEmployeeId, recoveryChannelId,
  // distributionTagId, dataSource.
  std::map<std::string, std::vector<std::string>> anyOf;
  std::optional<std::vector<std::string>> ids;
  std::string keyword;  // searched in number, phones, uid, title and the logins below
  LoginSearch loginSearch = LoginSearch::None;
  std::string readerId;
  std::optional<std::string> loginAccount;               // exactly this login
  std::optional<std::string> vendor;                     // of the account's game
  std::optional<StatusRow> statusRow;                    // none: every status
  std::optional<std::vector<std::string>> saleStatuses;  // codes
  std::optional<std::string> saleStatusNot;              // code
  std::optional<std::string> health;                     // code
  std::optional<std::string> healthNot;                  // code
  MoneyRange sellingPrice;
  MoneyRange costPrice;
  MoneyRange salePrice;                      // of the current sale
  std::optional<std::string> createdFrom;    // timestamp, inclusive
  std::optional<std::string> createdBefore;  // timestamp, exclusive
  std::optional<std::string> createdUntil;   // timestamp, inclusive
  std::optional<bool> hasPhone;
  std::optional<bool> hasScreenshot;          // holds any picture
  std::optional<std::string> rebindAfter;     // rebound after this time (cooling down)
  std::optional<std::string> rebindNotAfter;  // never rebound, or at or before this time
  std::optional<std::string> tagId;
  std::optional<std::vector<std::string>> recoveryStatuses;        // "" counts as 已完成
  std::optional<std::vector<std::string>> recoverySettleStatuses;  // "" counts as 待结算
  std::optional<DataIssue> dataIssue;
  std::vector<AttributeCondition> attributes;
  // Its store listings: on a platform (code) and not withdrawn; in a state as the list shows it
  // ("已撤下", "重新上架失败", "下架失败" or the platform's state); reviewed so; holding a product
  // of one of these numbers (code or id), on `codePlatform` when given.
  std::optional<std::string> listingPlatform;
  std::optional<std::string> listingState;
  std::optional<std::string> reviewResult;
  std::optional<std::vector<std::string>> productCodes;
  std::optional<std::string> codePlatform;
  // Asks for something no account has yet (open issues).
  bool matchesNothing = false;
};

struct AccountOrder {
  std::string key = "createdAt";  // a sort name of GameAccountStore::list(), or "id"
  SortDirection direction = SortDirection::Descending;
};

}  // namespace lx::store
