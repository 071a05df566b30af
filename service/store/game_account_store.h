// A tenant's game accounts: the records with their attribute values and tags (kept also in
// side tables, so that filters on them use indexes), list queries with their totals, and the
// inventory number sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_accounts/account.h"
#include "store/account_filter.h"
#include "store/database.h"
#include "store/list_params.h"

namespace lx::store {

// Figures over every account of a filter.
struct AccountTotals {
  std::int64_t count = 0;                            // accounts of the filter
  std::map<std::string, std::int64_t> bySaleStatus;  // sale status code -> count
  std::map<std::string, std::int64_t> byHealth;      // health code -> count
  // Over the valid stock (game_accounts::inValidStock).
  std::int64_t totalCost = 0;  // of the accounts whose cost price is filled
  std::int64_t totalSellingPrice = 0;
  std::int64_t stockCount = 0;
  std::int64_t stockDaysSum = 0;  // whole days since intake (else stocked, else created)
  std::int64_t expectedProfit = 0;
  std::int64_t profitCovered = 0;
};

// The figures of a list whose only filters are game, status row and health: answered from the
// running summary instead of the accounts.
struct SummaryScope {
  std::optional<std::string> gameId;
  std::optional<StatusRow> statusRow;  // none = every status
  std::optional<std::string> health;   // code
};

// Count and money sums of the accounts of one game that a filter keeps (an export's summary row).
struct GameSums {
  std::string gameId;
  std::string gameName;
  std::int64_t count = 0;
  std::int64_t costPrice = 0;     // cents
  std::int64_t sellingPrice = 0;  // cents
  std::int64_t salePrice = 0;     // cents, of the current sales
};

class GameAccountStore {
 public:
  GameAccountStore(Connection& connection, std::string tenantId)
      : connection_(connection), tenantId_(std::move(tenantId)) {}

  // The sort names and the names of plain equality filters (AccountFilter::anyOf).
  static const ListColumns& listNames();

  // The account with its settlements and current sale.
  std::optional<game_accounts::GameAccount> find(std::string_view id);
  // The records alone; readOrders adds the settlements and sales where an answer shows them.
  std::vector<game_accounts::GameAccount> list(const AccountFilter& filter,
                                               const AccountOrder& order, const PageWindow* page);
  std::int64_t count(const AccountFilter& filter);
  // Steps through every matching record in order without holding them all (exports); the
  // records alone, as `list` gives them.
  void visit(const AccountFilter& filter, const AccountOrder& order,
             const std::function<void(game_accounts::GameAccount&&)>& each);
  // In the catalogue's order of the games.
  std::vector<GameSums> sumsByGame(const AccountFilter& filter);
  // Fills `settlements` and `sale` of each account (one query for each kind).
  void readOrders(std::vector<game_accounts::GameAccount>& accounts);
  void insertSettlement(std::string_view accountId,
                        const game_accounts::RecoverySettlement& settlement);
  // A sale of an account that has no current sale (one not cancelled) yet.
  void insertSale(std::string_view accountId, const game_accounts::AccountSale& sale);
  // `now`: the time stock days are counted to.
  AccountTotals totals(const AccountFilter& filter, std::string_view now);
  // The same figures from the running summary.
  AccountTotals summaryTotals(const SummaryScope& scope, std::string_view now);
  // Recomputes the running summary of every tenant from the accounts (after bulk loads).
  static void rebuildSummary(Connection& connection);

  // A live account (not voided, not sold) of the game with that login, other than `exceptId`.
  std::optional<game_accounts::GameAccount> liveWithLogin(std::string_view gameId,
                                                          std::string_view login,
                                                          std::string_view exceptId);

  // The value kind (`string`, `number`, `option_list` …) of an attribute definition of any game.
  std::optional<std::string> attributeValueType(std::string_view definitionId);

  // The next inventory number of the tenant ("000001" …); inside the writing transaction.
  std::string nextNumber();
  void insert(const game_accounts::GameAccount& account);
  // Bulk loads (the volume benchmark): the record alone, without attribute and tag rows or
  // its share of the running figures (rebuildSummary afterwards), and the last number given.
  void insertRecordOnly(const game_accounts::GameAccount& account);
  void setLastNumber(std::int64_t value);
  // Writes every field when the stored version is still `expectedVersion`; false otherwise.
  bool update(const game_accounts::GameAccount& account, std::int64_t expectedVersion);

 private:
  static std::string orderBy(const AccountOrder& order);
  void writeSideTables(const game_accounts::GameAccount& account);
  // Adds (+1) or takes away (-1) the stored account's share of the running summary.
  void addToSummary(std::string_view id, int sign);
  std::int64_t julianToday(std::string_view now);

  Connection& connection_;
  std::string tenantId_;
};

}  // namespace lx::store
