#include "store/game_account_store.h"

#include <algorithm>
#include <cstdio>

namespace lx::store {

namespace {

using game_accounts::GameAccount;
using nlohmann::json;

constexpr std::string_view kSelect =
    "SELECT a.id, a.tenant_id, a.number, a.version, a.game_id, a.account_type, a.server_id,"
    " a.login_account, a.password_sealed, a.uid, a.real_name_status, a.cost_price,"
    " a.selling_price, a.negotiable, a.bound_phone, a.seller_phone, a.recovery_employee_id,"
    " a.recovery_channel_id, a.recovery_paid_at, a.distribution_tag_id, a.tag_ids, a.rebind_at,"
    " a.product_title, a.product_description, a.notes, a.game_attributes, a.sale_status,"
    " a.health, a.problem_reason, a.void_reason, a.void_source, a.merged_into,"
    " a.recovery_status, a.recovery_settle_status, a.data_source, a.sync_source, a.created_by,"
    " a.acquired_at, a.stocked_at, a.listed_at, a.created_at, a.updated_at,"
    " COALESCE(g.name, ''), COALESCE(s.name, ''),"
    " COALESCE((SELECT json_extract(t.value, '$.name') FROM json_each(g.account_types) t"
    "  WHERE json_extract(t.value, '$.code') = a.account_type), '')";
constexpr std::string_view kFromJoined =
    "FROM game_accounts a LEFT JOIN games g ON g.id = a.game_id"
    " LEFT JOIN game_servers s ON s.id = a.server_id";
constexpr std::string_view kFrom = "FROM game_accounts a";

json parsedOr(const std::string& text, json fallback) {
  auto value = json::parse(text, nullptr, false);
  return value.is_discarded() ? fallback : value;
}

GameAccount readAccount(const Row& row) {
  GameAccount account;
  int column = 0;
  const auto next = [&] { return column++; };
  account.id = row.text(next());
  account.tenantId = row.text(next());
  account.number = row.text(next());
  account.version = row.integer(next());
  account.gameId = row.text(next());
  account.accountType = row.text(next());
  account.serverId = row.text(next());
  account.loginAccount = row.text(next());
  account.passwordSealed = row.optionalText(next());
  account.uid = row.text(next());
  account.realNameStatus = row.text(next());
  account.costPrice = row.optionalInteger(next());
  account.sellingPrice = row.optionalInteger(next());
  account.negotiable = row.boolean(next());
  account.boundPhone = row.text(next());
  account.sellerPhone = row.text(next());
  account.recoveryEmployeeId = row.text(next());
  account.recoveryChannelId = row.text(next());
  account.recoveryPaidAt = row.optionalText(next());
  account.distributionTagId = row.text(next());
  const auto tags = parsedOr(row.text(next()), json::array());
  for (const auto& tag : tags) {
    if (tag.is_string()) account.tagIds.push_back(tag.get<std::string>());
  }
  account.rebindAt = row.optionalText(next());
  account.productTitle = row.text(next());
  account.productDescription = row.text(next());
  account.notes = row.text(next());
  account.gameAttributes = parsedOr(row.text(next()), json::object());
  account.status =
      game_accounts::saleStatusFromCode(row.text(next())).value_or(game_accounts::SaleStatus::Unlisted);
  account.health = game_accounts::healthFromCode(row.text(next())).value_or(game_accounts::Health::Normal);
  account.problemReason = row.text(next());
  account.voidReason = row.text(next());
  account.voidSource = row.text(next());
  account.mergedInto = row.text(next());
  account.recoveryStatus = row.text(next());
  account.recoverySettleStatus = row.text(next());
  account.dataSource = row.text(next());
  account.syncSource = row.text(next());
  account.createdBy = row.text(next());
  account.acquiredAt = row.optionalText(next());
  account.stockedAt = row.optionalText(next());
  account.listedAt = row.optionalText(next());
  account.createdAt = row.text(next());
  account.updatedAt = row.text(next());
  account.gameName = row.text(next());
  account.serverName = row.text(next());
  account.accountTypeName = row.text(next());
  return account;
}

// The texts an attribute value is filtered by: one per option of a list, else one.
std::vector<std::pair<std::string, std::optional<double>>> indexedValues(const json& value) {
  std::vector<std::pair<std::string, std::optional<double>>> values;
  if (value.is_boolean()) {
    values.emplace_back(value.get<bool>() ? "true" : "false", std::nullopt);
  } else if (value.is_number()) {
    values.emplace_back(value.dump(), value.get<double>());
  } else if (value.is_string()) {
    values.emplace_back(value.get<std::string>(), std::nullopt);
  } else if (value.is_array()) {
    for (const auto& item : value) {
      if (item.is_string()) values.emplace_back(item.get<std::string>(), std::nullopt);
    }
  }
  return values;
}

}  // namespace

const ColumnMap& GameAccountStore::sortColumns() {
  static const ColumnMap map{
      {"number", "a.number"},         {"status", "a.shelf_state"},
      {"accountStatus", "a.health"},  {"realNameStatus", "a.real_name_status"},
      {"updatedAt", "a.updated_at"},  {"createdAt", "a.created_at"},
      {"acquiredAt", "a.acquired_at"}};
  return map;
}

const ColumnMap& GameAccountStore::filters() {
  static const ColumnMap map{{"gameId", "a.game_id"},
                             {"accountType", "a.account_type"},
                             {"serverId", "a.server_id"},
                             {"realNameStatus", "a.real_name_status"},
                             {"createdBy", "a.created_by"},
                             {"recoveryEmployeeId", "a.recovery_employee_id"},
                             {"recoveryChannelId", "a.recovery_channel_id"},
                             {"distributionTagId", "a.distribution_tag_id"},
                             {"dataSource", "a.data_source"}};
  return map;
}

Conditions GameAccountStore::scoped(Conditions conditions) const {
  conditions.add("a.tenant_id = ?", {tenantId_});
  return conditions;
}

std::optional<GameAccount> GameAccountStore::find(std::string_view id) {
  Conditions conditions;
  conditions.add("a.id = ?", {std::string(id)});
  auto query = selectRows(connection_, kSelect, kFromJoined, scoped(std::move(conditions)), "");
  if (!query.next()) return std::nullopt;
  return readAccount(query.row());
}

std::vector<GameAccount> GameAccountStore::list(Conditions conditions, std::string_view orderBy,
                                                const PageWindow* page) {
  auto query =
      selectRows(connection_, kSelect, kFromJoined, scoped(std::move(conditions)), orderBy, page);
  std::vector<GameAccount> items;
  while (query.next()) items.push_back(readAccount(query.row()));
  return items;
}

std::int64_t GameAccountStore::count(Conditions conditions) {
  return countRows(connection_, kFrom, scoped(std::move(conditions)));
}

AccountTotals GameAccountStore::totals(Conditions conditions, std::string_view now) {
  // Valid stock: not sold, not in after-sale, not voided.
  constexpr std::string_view kStock =
      "(a.sale_status IN ('unlisted', 'listed', 'selling') AND a.health <> 'void')";
  const std::string stock(kStock);
  const std::string select =
      "SELECT a.shelf_state, COUNT(*),"
      " SUM(CASE WHEN " +
      stock +
      " THEN a.cost_price END),"
      " SUM(CASE WHEN " +
      stock +
      " THEN a.selling_price END),"
      " SUM(CASE WHEN " +
      stock +
      " THEN 1 ELSE 0 END),"
      " SUM(CASE WHEN " +
      stock +
      " THEN a.intake_day END),"
      " SUM(CASE WHEN " +
      stock +
      " AND a.cost_price IS NOT NULL AND a.selling_price IS NOT NULL"
      " THEN a.selling_price - a.cost_price END),"
      " SUM(CASE WHEN " +
      stock +
      " AND a.cost_price IS NOT NULL AND a.selling_price IS NOT NULL"
      " THEN 1 ELSE 0 END) ";
  const auto scopedConditions = scoped(std::move(conditions));
  auto query = connection_.prepare(select + std::string(kFrom) + scopedConditions.where() +
                                   " GROUP BY a.shelf_state");
  scopedConditions.bindTo(query, 1);
  AccountTotals totals;
  std::int64_t intakeDaysSum = 0;
  while (query.next()) {
    const auto row = query.row();
    totals.byShelfState[row.text(0)] = row.integer(1);
    totals.totalCost += row.optionalInteger(2).value_or(0);
    totals.totalSellingPrice += row.optionalInteger(3).value_or(0);
    totals.stockCount += row.optionalInteger(4).value_or(0);
    intakeDaysSum += row.optionalInteger(5).value_or(0);
    totals.expectedProfit += row.optionalInteger(6).value_or(0);
    totals.profitCovered += row.optionalInteger(7).value_or(0);
  }
  // Whole days from each intake day to today, summed without a function call per row.
  totals.stockDaysSum =
      std::max<std::int64_t>(0, totals.stockCount * julianToday(now) - intakeDaysSum);
  return totals;
}

std::int64_t GameAccountStore::julianToday(std::string_view now) {
  auto today = connection_.prepare("SELECT CAST(julianday(?) AS INTEGER)");
  today.bind(now).next();
  return today.row().integer(0);
}

AccountTotals GameAccountStore::summaryTotals(const SummaryScope& scope, std::string_view now) {
  std::string sql =
      "SELECT game_id, sale_status, health, account_count, cost_sum, selling_sum,"
      " intake_day_sum, profit_sum, profit_covered FROM game_account_summary"
      " WHERE tenant_id = ? AND account_count <> 0";
  if (scope.gameId) sql += " AND game_id = ?";
  auto query = connection_.prepare(sql);
  query.bind(tenantId_);
  if (scope.gameId) query.bindAt(2, *scope.gameId);
  AccountTotals totals;
  std::int64_t intakeDaysSum = 0;
  while (query.next()) {
    const auto row = query.row();
    const auto status = game_accounts::saleStatusFromCode(row.text(1));
    const auto health = game_accounts::healthFromCode(row.text(2));
    if (!status || !health) continue;
    if (scope.health && *scope.health != row.text(2)) continue;
    const std::string shelf(game_accounts::shelfStateCode(*status, *health));
    if (scope.shelfStates && std::find(scope.shelfStates->begin(), scope.shelfStates->end(),
                                       shelf) == scope.shelfStates->end()) {
      continue;
    }
    totals.byShelfState[shelf] += row.integer(3);
    const bool stock = *status != game_accounts::SaleStatus::Sold &&
                       *status != game_accounts::SaleStatus::AfterSale &&
                       *health != game_accounts::Health::Void;
    if (!stock) continue;
    totals.stockCount += row.integer(3);
    totals.totalCost += row.integer(4);
    totals.totalSellingPrice += row.integer(5);
    intakeDaysSum += row.integer(6);
    totals.expectedProfit += row.integer(7);
    totals.profitCovered += row.integer(8);
  }
  totals.stockDaysSum =
      std::max<std::int64_t>(0, totals.stockCount * julianToday(now) - intakeDaysSum);
  return totals;
}

void GameAccountStore::rebuildSummary(Connection& connection) {
  connection.execute("DELETE FROM game_account_summary");
  connection.execute(
      "INSERT INTO game_account_summary (tenant_id, game_id, sale_status, health, account_count,"
      " cost_sum, selling_sum, intake_day_sum, profit_sum, profit_covered)"
      " SELECT tenant_id, game_id, sale_status, health, COUNT(*), COALESCE(SUM(cost_price), 0),"
      " COALESCE(SUM(selling_price), 0), COALESCE(SUM(intake_day), 0),"
      " COALESCE(SUM(CASE WHEN cost_price IS NOT NULL AND selling_price IS NOT NULL"
      " THEN selling_price - cost_price END), 0),"
      " SUM(CASE WHEN cost_price IS NOT NULL AND selling_price IS NOT NULL THEN 1 ELSE 0 END)"
      " FROM game_accounts GROUP BY tenant_id, game_id, sale_status, health");
}

void GameAccountStore::addToSummary(std::string_view id, int sign) {
  auto query = connection_.prepare(
      "SELECT game_id, sale_status, health, cost_price, selling_price, intake_day"
      " FROM game_accounts WHERE tenant_id = ? AND id = ?");
  if (!query.bind(tenantId_, id).next()) return;
  const auto row = query.row();
  const auto cost = row.optionalInteger(3);
  const auto selling = row.optionalInteger(4);
  const bool covered = cost && selling;
  const std::int64_t s = sign;
  connection_.execute(
      "INSERT INTO game_account_summary (tenant_id, game_id, sale_status, health, account_count,"
      " cost_sum, selling_sum, intake_day_sum, profit_sum, profit_covered)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
      " ON CONFLICT (tenant_id, game_id, sale_status, health) DO UPDATE SET"
      " account_count = game_account_summary.account_count + excluded.account_count,"
      " cost_sum = game_account_summary.cost_sum + excluded.cost_sum,"
      " selling_sum = game_account_summary.selling_sum + excluded.selling_sum,"
      " intake_day_sum = game_account_summary.intake_day_sum + excluded.intake_day_sum,"
      " profit_sum = game_account_summary.profit_sum + excluded.profit_sum,"
      " profit_covered = game_account_summary.profit_covered + excluded.profit_covered",
      tenantId_, row.text(0), row.text(1), row.text(2), s, s * cost.value_or(0),
      s * selling.value_or(0), s * row.integer(5), covered ? s * (*selling - *cost) : 0,
      covered ? s : 0);
}

std::optional<GameAccount> GameAccountStore::liveWithLogin(std::string_view gameId,
                                                           std::string_view login,
                                                           std::string_view exceptId) {
  Conditions conditions;
  conditions.add(
      "a.game_id = ? AND a.login_account = ? AND a.id <> ? AND a.health <> 'void'"
      " AND a.sale_status <> 'sold'",
      {std::string(gameId), std::string(login), std::string(exceptId)});
  const PageWindow first{1, 0};
  auto found = list(std::move(conditions), "ORDER BY a.created_at DESC, a.id DESC", &first);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::optional<std::string> GameAccountStore::attributeValueType(std::string_view definitionId) {
  auto query = connection_.prepare("SELECT value_type FROM attribute_definitions WHERE id = ?");
  if (!query.bind(definitionId).next()) return std::nullopt;
  return query.row().text(0);
}

std::vector<std::string> GameAccountStore::attributeDefinitionIds(std::string_view gameId) {
  auto query = connection_.prepare("SELECT id FROM attribute_definitions WHERE game_id = ?");
  query.bind(gameId);
  std::vector<std::string> ids;
  while (query.next()) ids.push_back(query.row().text(0));
  return ids;
}

std::string GameAccountStore::nextNumber() {
  const std::string name = "game_account_number:" + tenantId_;
  connection_.execute(
      "INSERT INTO sequences (name, value) VALUES (?, 0) ON CONFLICT (name) DO NOTHING", name);
  connection_.execute("UPDATE sequences SET value = value + 1 WHERE name = ?", name);
  auto query = connection_.prepare("SELECT value FROM sequences WHERE name = ?");
  query.bind(name).next();
  char text[24];
  std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(query.row().integer(0)));
  return text;
}

void GameAccountStore::insert(const GameAccount& a) {
  connection_.execute(
      "INSERT INTO game_accounts (id, tenant_id, number, version, game_id, account_type,"
      " server_id, login_account, password_sealed, uid, real_name_status, cost_price,"
      " selling_price, negotiable, bound_phone, seller_phone, recovery_employee_id,"
      " recovery_channel_id, recovery_paid_at, distribution_tag_id, tag_ids, rebind_at,"
      " product_title, product_description, notes, game_attributes, sale_status, health,"
      " shelf_state, problem_reason, void_reason, void_source, merged_into, recovery_status,"
      " recovery_settle_status, data_source, sync_source, created_by, acquired_at, stocked_at,"
      " listed_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
      " ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      a.id, tenantId_, a.number, a.version, a.gameId, a.accountType, a.serverId, a.loginAccount,
      a.passwordSealed, a.uid, a.realNameStatus, a.costPrice, a.sellingPrice, a.negotiable,
      a.boundPhone, a.sellerPhone, a.recoveryEmployeeId, a.recoveryChannelId, a.recoveryPaidAt,
      a.distributionTagId, json(a.tagIds).dump(), a.rebindAt, a.productTitle, a.productDescription,
      a.notes, a.gameAttributes.dump(), game_accounts::saleStatusCode(a.status),
      game_accounts::healthCode(a.health), game_accounts::shelfStateCode(a.status, a.health), a.problemReason,
      a.voidReason, a.voidSource, a.mergedInto, a.recoveryStatus, a.recoverySettleStatus,
      a.dataSource, a.syncSource, a.createdBy, a.acquiredAt, a.stockedAt, a.listedAt, a.createdAt,
      a.updatedAt);
  writeSideTables(a);
  addToSummary(a.id, 1);
}

bool GameAccountStore::update(const GameAccount& a, std::int64_t expectedVersion) {
  addToSummary(a.id, -1);
  const auto changed = connection_.execute(
      "UPDATE game_accounts SET version = ?, game_id = ?, account_type = ?, server_id = ?,"
      " login_account = ?, password_sealed = ?, uid = ?, real_name_status = ?, cost_price = ?,"
      " selling_price = ?, negotiable = ?, bound_phone = ?, seller_phone = ?,"
      " recovery_employee_id = ?, recovery_channel_id = ?, recovery_paid_at = ?,"
      " distribution_tag_id = ?, tag_ids = ?, rebind_at = ?, product_title = ?,"
      " product_description = ?, notes = ?, game_attributes = ?, sale_status = ?, health = ?,"
      " shelf_state = ?, problem_reason = ?, void_reason = ?, void_source = ?, merged_into = ?,"
      " recovery_status = ?, recovery_settle_status = ?, acquired_at = ?, stocked_at = ?,"
      " listed_at = ?, updated_at = ? WHERE tenant_id = ? AND id = ? AND version = ?",
      a.version, a.gameId, a.accountType, a.serverId, a.loginAccount, a.passwordSealed, a.uid,
      a.realNameStatus, a.costPrice, a.sellingPrice, a.negotiable, a.boundPhone, a.sellerPhone,
      a.recoveryEmployeeId, a.recoveryChannelId, a.recoveryPaidAt, a.distributionTagId,
      json(a.tagIds).dump(), a.rebindAt, a.productTitle, a.productDescription, a.notes,
      a.gameAttributes.dump(), game_accounts::saleStatusCode(a.status), game_accounts::healthCode(a.health),
      game_accounts::shelfStateCode(a.status, a.health), a.problemReason, a.voidReason, a.voidSource,
      a.mergedInto, a.recoveryStatus, a.recoverySettleStatus, a.acquiredAt, a.stockedAt, a.listedAt,
      a.updatedAt, tenantId_, a.id, expectedVersion);
  if (changed == 0) {
    addToSummary(a.id, 1);  // unchanged: give the share back
    return false;
  }
  writeSideTables(a);
  addToSummary(a.id, 1);
  return true;
}

void GameAccountStore::writeSideTables(const GameAccount& account) {
  connection_.execute("DELETE FROM game_account_attributes WHERE account_id = ?", account.id);
  for (const auto& [definitionId, value] : account.gameAttributes.items()) {
    for (const auto& [text, number] : indexedValues(value)) {
      connection_.execute(
          "INSERT OR IGNORE INTO game_account_attributes (account_id, definition_id, value,"
          " number) VALUES (?, ?, ?, ?)",
          account.id, definitionId, text, number);
    }
  }
  connection_.execute("DELETE FROM game_account_tags WHERE account_id = ?", account.id);
  for (const auto& tag : account.tagIds) {
    connection_.execute(
        "INSERT OR IGNORE INTO game_account_tags (account_id, tag_id) VALUES (?, ?)", account.id,
        tag);
  }
}

}  // namespace lx::store
