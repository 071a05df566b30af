/*
 * Reads and writes one tenant's game accounts with their sales, settlements, attribute and tag
 * rows and number sequence. accountConditions turns an AccountFilter into SQL for find, list,
 * visit, count, totals, sumsByGame and liveWithLogin, so a filter selects the same accounts in
 * each. insert and update keep game_account_summary in step by adding and taking away single
 * accounts' shares, and summaryTotals reads its figures there instead of going through the
 * accounts. These writes touch several tables in turn and open no transaction here, so the caller
 * has to hold one around them.
 */
#include "store/game_account_store.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "common/text.h"
#include "store/list_sql.h"
#include "store/sql_text.h"

namespace lx::store {

namespace {

using game_accounts::GameAccount;
using game_accounts::Health;
using game_accounts::SaleStatus;
using nlohmann::json;

// readAccount reads these columns by position, so the two change together. The text ends in a
// comma because selectFor appends the type name as the last column. The joined names become empty
// texts when the game or server row is missing.
constexpr std::string_view kSelect =
    "SELECT a.id, a.tenant_id, a.number, a.version, a.game_id, a.account_type, a.server_id,"
    " a.login_account, a.password_sealed, a.uid, a.real_name_status, a.cost_price,"
    " a.selling_price, a.negotiable, a.bound_phone, a.seller_phone, a.recovery_employee_id,"
    " a.recovery_channel_id, a.recovery_paid_at, a.distribution_tag_id, a.tag_ids, a.rebind_at,"
    " a.product_title, a.product_description, a.notes, a.game_attributes, a.sale_status,"
    " a.health, a.problem_reason, a.void_reason, a.void_source, a.merged_into,"
    " a.recovery_status, a.recovery_settle_status, a.data_source, a.sync_source, a.created_by,"
    " a.acquired_at, a.stocked_at, a.listed_at, a.created_at, a.updated_at,"
    " COALESCE(g.name, ''), COALESCE(s.name, ''), ";
// The name of the account's type, from the game's list of types (JSON).
constexpr std::string_view kTypeNameSqlite =
    "COALESCE((SELECT json_extract(t.value, '$.name') FROM json_each(g.account_types) t"
    "  WHERE json_extract(t.value, '$.code') = a.account_type), '')";
// Does the same lookup as the SQLite form with PostgreSQL's JSON functions. Both give an empty
// text when the game is missing or its list does not hold the code.
constexpr std::string_view kTypeNamePostgres =
    "COALESCE((SELECT t.value ->> 'name' FROM jsonb_array_elements(g.account_types::jsonb) t"
    "  WHERE t.value ->> 'code' = a.account_type), '')";

// searchTable is what tells SQLite from PostgreSQL here, so the flag decides the JSON functions as
// well as the search.
std::string selectFor(const Dialect& dialect) {
  return std::string(kSelect) +
         std::string(dialect.searchTable ? kTypeNameSqlite : kTypeNamePostgres);
}
constexpr std::string_view kFromJoined =
    "FROM game_accounts a LEFT JOIN games g ON g.id = a.game_id"
    " LEFT JOIN game_servers s ON s.id = a.server_id";
constexpr std::string_view kFrom = "FROM game_accounts a";

// Parses without exceptions, so one damaged column does not make the whole account unreadable: an
// empty or broken text gives the fallback. Only the syntax is checked; valid JSON of another type,
// such as a number where a list is expected, is returned as it is, and the callers test the
// elements.
json parsedOr(const std::string& text, const json& fallback) {
  auto value = json::parse(text, nullptr, false);
  return value.is_discarded() ? fallback : value;
}

// Each call of `next` hands out the following column number, so the order of these statements is
// the order of kSelect, and the type name from selectFor comes last. A line moved or left out
// shifts every later field into the wrong column.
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
    // Elements that are not texts are skipped; get<std::string> would throw on them.
    if (tag.is_string()) account.tagIds.push_back(tag.get<std::string>());
  }
  account.rebindAt = row.optionalText(next());
  account.productTitle = row.text(next());
  account.productDescription = row.text(next());
  account.notes = row.text(next());
  account.gameAttributes = parsedOr(row.text(next()), json::object());
  // A sale status code that is not known reads as Unlisted, and an unknown health code below as
  // Normal, so such a row still loads. Saving the account afterwards writes the code of the
  // fallback.
  account.status = game_accounts::saleStatusFromCode(row.text(next()))
                       .value_or(game_accounts::SaleStatus::Unlisted);
  account.health =
      game_accounts::healthFromCode(row.text(next())).value_or(game_accounts::Health::Normal);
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
  // Each pair is the text for Contains and Equals and the number for AtLeast and AtMost. The
  // boolean true gives "true" without a number, 12.5 gives "12.5" with 12.5, and the list ["a",
  // "b"] gives two rows. Null, objects and list elements that are not texts give nothing, so no
  // attribute filter finds them.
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

// `text` as one phrase of the search index's query language, which then matches it as a
// substring: quoted, quotes doubled.
std::string searchPhrase(std::string_view text) {
  // For example ab"c becomes "ab""c". Without the quotes, words and signs in the keyword would be
  // read as operators of the query language.
  std::string phrase = "\"";
  for (const char c : text) {
    if (c == '"') phrase += '"';
    phrase += c;
  }
  return phrase + "\"";
}

// `keyword` in the searched columns, and in the logins the reader may see. On SQLite, from
// three characters on, the trigram table (game_account_search, migration 6) finds the
// candidates and LIKE confirms them (the table folds the case of more letters than LIKE does);
// a shorter text has no trigram and is looked for account by account. On PostgreSQL the
// trigram indexes of the columns serve the LIKE conditions themselves.
void addSearch(Conditions& conditions, const AccountFilter& filter, const Dialect& dialect) {
  if (filter.keyword.empty()) return;
  std::string sql;
  std::vector<OwnedParam> params;
  if (dialect.searchTable && characterCount(filter.keyword) >= 3) {  // as accountConditions expects
    // Logins are looked up only where the reader may see some of them.
    const std::string columns = filter.loginSearch == LoginSearch::None
                                    ? "{number bound_phone seller_phone uid product_title} : "
                                    : "";
    // The parameters have to be added in the order of their question marks: the MATCH phrase
    // first, then one pattern for each LIKE. A keyword of three characters with LoginSearch::Own
    // binds eight values: the phrase, five patterns, the reader's id and the login pattern.
    sql =
        "a.rowid IN (SELECT rowid FROM game_account_search WHERE game_account_search MATCH ?)"
        " AND ";
    params.emplace_back(columns + searchPhrase(filter.keyword));
  }
  const std::string pattern = likeContains(filter.keyword);
  const std::string like = std::string(" LIKE ? ") + std::string(kLikeEscapeClause);
  sql += "(";
  bool first = true;
  // These five columns are also named in the column filter of the MATCH phrase above. A column
  // added only here would be missed by the indexed search, because an account has to be among the
  // candidates before LIKE is tried on it.
  for (const auto column :
       {"a.number", "a.bound_phone", "a.seller_phone", "a.uid", "a.product_title"}) {
    if (!first) sql += " OR ";
    first = false;
    sql += std::string(column) + like;
    params.emplace_back(pattern);
  }
  if (filter.loginSearch == LoginSearch::All) {
    sql += " OR a.login_account" + like;
    params.emplace_back(pattern);
  } else if (filter.loginSearch == LoginSearch::Own) {
    // The creator and the login are tested together, so a login match counts only on accounts the
    // reader created. The index may well propose accounts of others by their logins; this
    // condition then leaves them out.
    sql += " OR (a.created_by = ? AND a.login_account" + like + ")";
    params.emplace_back(filter.readerId);
    params.emplace_back(pattern);
  }
  sql += ")";
  conditions.add(std::move(sql), std::move(params));
}

// The status row: the ticked sale statuses or the ticked health states; nothing ticked matches
// nothing.
void addStatusRow(Conditions& conditions, const StatusRow& row) {
  std::string sql;
  std::vector<OwnedParam> params;
  // Adds one IN list and joins it to an earlier one with OR. The bracket opened by the first list
  // is closed at the end of the function, so the two lists stay one condition among the others.
  // With one status and two health codes ticked the result is (a.sale_status IN (?) OR a.health IN
  // (?, ?)).
  const auto any = [&](std::string_view column, const std::vector<std::string>& codes) {
    if (codes.empty()) return;
    sql += sql.empty() ? "(" : " OR ";
    sql += std::string(column) + " IN (";
    for (std::size_t i = 0; i < codes.size(); ++i) {
      sql += i == 0 ? "?" : ", ?";
      params.emplace_back(codes[i]);
    }
    sql += ")";
  };
  any("a.sale_status", row.saleStatuses);
  any("a.health", row.healths);
  if (sql.empty()) {
    conditions.add("1 = 0");
    return;
  }
  conditions.add(sql + ")", std::move(params));
}

Conditions accountConditions(const AccountFilter& filter, const std::string& tenantId,
                             const Dialect& dialect) {
  // The plain filters and the list's searched columns, as every list has them.
  ListParams plain;
  // Only the anyOf filters are passed on. The keyword is left to addSearch, which knows the search
  // index and which logins the reader may see.
  plain.anyOf = filter.anyOf;
  Conditions conditions = ListSql::conditions(GameAccountStore::listNames(), plain);
  // With an indexed search the candidates come from the search index. Without statistics the
  // planner takes `tenant_id = ?` for a narrow range and would walk a tenant index, testing
  // every account against the candidates; the unary plus keeps it from using an index there.
  const bool indexedSearch = dialect.searchTable && characterCount(filter.keyword) >= 3;
  conditions.add(indexedSearch ? "+a.tenant_id = ?" : "a.tenant_id = ?", {tenantId});
  if (filter.matchesNothing) conditions.add("0 = 1");
  if (filter.ids) conditions.in("a.id", *filter.ids);
  addSearch(conditions, filter, dialect);
  if (filter.loginAccount) conditions.equals("a.login_account", *filter.loginAccount);
  if (filter.vendor) {
    conditions.add("a.game_id IN (SELECT id FROM games WHERE vendor = ?)", {*filter.vendor});
  }
  if (filter.health) conditions.equals("a.health", *filter.health);
  if (filter.healthNot) conditions.add("a.health <> ?", {*filter.healthNot});
  if (filter.statusRow) addStatusRow(conditions, *filter.statusRow);
  if (filter.saleStatuses) conditions.in("a.sale_status", *filter.saleStatuses);
  if (filter.saleStatusNot) conditions.add("a.sale_status <> ?", {*filter.saleStatusNot});
  // Both bounds are inclusive and either may be absent. An account without the price drops out as
  // soon as one bound is set, since a comparison with NULL is not true.
  const auto range = [&](const MoneyRange& money, std::string_view column) {
    if (money.low) conditions.add(std::string(column) + " >= ?", {*money.low});
    if (money.high) conditions.add(std::string(column) + " <= ?", {*money.high});
  };
  range(filter.sellingPrice, "a.selling_price");
  range(filter.costPrice, "a.cost_price");
  if (filter.salePrice.low || filter.salePrice.high) {
    // Both bounds sit in one EXISTS, so the same uncanceled sale has to meet them; an account
    // without such a sale does not match. Inside the brackets `s` is the sale and hides the `s`
    // that kFromJoined gives to the servers.
    std::string sql =
        "EXISTS (SELECT 1 FROM game_account_sales s WHERE s.account_id = a.id"
        " AND s.canceled_at IS NULL";
    std::vector<OwnedParam> params;
    if (filter.salePrice.low) {
      sql += " AND s.sale_price >= ?";
      params.emplace_back(*filter.salePrice.low);
    }
    if (filter.salePrice.high) {
      sql += " AND s.sale_price <= ?";
      params.emplace_back(*filter.salePrice.high);
    }
    conditions.add(sql + ")", std::move(params));
  }
  // createdFrom and createdUntil include their moment and createdBefore leaves it out, so that
  // periods joined end to end with createdFrom and createdBefore do not count an account twice.
  if (filter.createdFrom) conditions.add("a.created_at >= ?", {*filter.createdFrom});
  if (filter.createdBefore) conditions.add("a.created_at < ?", {*filter.createdBefore});
  if (filter.createdUntil) conditions.add("a.created_at <= ?", {*filter.createdUntil});
  if (filter.hasPhone)
    conditions.add(*filter.hasPhone ? "a.bound_phone <> ''" : "a.bound_phone = ''");
  if (filter.hasScreenshot) {
    conditions.add(std::string(*filter.hasScreenshot ? "" : "NOT ") +
                   "EXISTS (SELECT 1 FROM account_screenshots p WHERE p.account_id = a.id)");
  }
  // Leaves out accounts without a rebind time, as NULL compares as not true. rebindNotAfter names
  // NULL itself, so for the same moment the two filters divide the accounts without overlap or
  // gap.
  if (filter.rebindAfter) conditions.add("a.rebind_at > ?", {*filter.rebindAfter});
  if (filter.rebindNotAfter) {
    conditions.add("(a.rebind_at IS NULL OR a.rebind_at <= ?)", {*filter.rebindNotAfter});
  }
  if (filter.tagId) {
    conditions.add(
        "EXISTS (SELECT 1 FROM game_account_tags t WHERE t.account_id = a.id AND t.tag_id = ?)",
        {*filter.tagId});
  }
  if (filter.recoveryStatuses) conditions.in("a.recovery_status", *filter.recoveryStatuses);
  if (filter.recoverySettleStatuses) {
    conditions.in("a.recovery_settle_status", *filter.recoverySettleStatuses);
  }
  // Only accounts that have been stocked count as lacking a figure; before that, an empty cost or
  // intake time is no issue.
  if (filter.dataIssue == DataIssue::CostMissing) {
    conditions.add("a.stocked_at IS NOT NULL AND a.cost_price IS NULL");
  } else if (filter.dataIssue == DataIssue::AcquiredMissing) {
    conditions.add("a.stocked_at IS NOT NULL AND a.acquired_at IS NULL");
  }
  // The opening of a condition on the account's listings. It ends after an AND, so each use
  // appends its own test and the closing bracket.
  constexpr std::string_view kListing =
      "EXISTS (SELECT 1 FROM account_listings l WHERE l.tenant_id = a.tenant_id"
      " AND l.account_id = a.id AND ";
  if (filter.listingPlatform) {
    conditions.add(std::string(kListing) + "l.withdrawn_at IS NULL AND l.channel_code = ?)",
                   {*filter.listingPlatform});
  }
  // Withdrawn listings count here too, unlike for listingPlatform, because withdrawn_at is not
  // tested.
  if (filter.reviewResult) {
    conditions.add(std::string(kListing) + "l.review_result = ?)", {*filter.reviewResult});
  }
  if (filter.listingState) {
    const auto& state = *filter.listingState;
    // Three states are derived from the times and errors of a listing and are not looked up in
    // sync_status. A withdrawn listing is told apart by relist_error, empty or not; a listing
    // still up with a delist_error is the failed withdrawal. Any other state is compared with
    // sync_status among the listings still up.
    if (state == "已撤下") {
      conditions.add(std::string(kListing) + "l.withdrawn_at IS NOT NULL AND l.relist_error = '')");
    } else if (state == "重新上架失败") {
      conditions.add(std::string(kListing) +
                     "l.withdrawn_at IS NOT NULL AND l.relist_error <> '')");
    } else if (state == "下架失败") {
      conditions.add(std::string(kListing) + "l.withdrawn_at IS NULL AND l.delist_error <> '')");
    } else {
      conditions.add(std::string(kListing) + "l.withdrawn_at IS NULL AND l.sync_status = ?)",
                     {state});
    }
  }
  // A code may be either of a listing's two identifiers, so the list of marks appears twice and
  // the codes are bound twice. Codes A and B bind as A, B, A, B, followed by the platform if there
  // is one. The platform is tested in the same EXISTS, so code and platform have to belong to one
  // listing. An empty list adds no condition.
  if (filter.productCodes && !filter.productCodes->empty()) {
    std::vector<OwnedParam> params;
    const auto marks = placeholders(filter.productCodes->size());
    for (int round = 0; round < 2; ++round) {
      for (const auto& code : *filter.productCodes) params.emplace_back(code);
    }
    std::string sql = std::string(kListing) + "(l.external_code IN (" + marks +
                      ") OR l.external_id IN (" + marks + "))";
    if (filter.codePlatform) {
      sql += " AND l.channel_code = ?";
      params.emplace_back(*filter.codePlatform);
    }
    conditions.add(sql + ")", std::move(params));
  }
  // Each attribute condition gets an EXISTS of its own, so several conditions may be met by
  // different rows of game_account_attributes, and all of them have to be met.
  constexpr std::string_view kExists =
      "EXISTS (SELECT 1 FROM game_account_attributes v WHERE v.account_id = a.id"
      " AND v.definition_id = ? AND ";
  for (const auto& attribute : filter.attributes) {
    using Kind = AttributeCondition::Kind;
    switch (attribute.kind) {
      case Kind::Contains:
        conditions.add(
            std::string(kExists) + "v.value LIKE ? " + std::string(kLikeEscapeClause) + ")",
            {attribute.definitionId, likeContains(attribute.text)});
        break;
      case Kind::Equals:
        conditions.add(std::string(kExists) + "v.value = ?)",
                       {attribute.definitionId, attribute.text});
        break;
      // Compared in hundredths, so that the bound is exact.
      case Kind::AtLeast:
        // A bound of 12.5 arrives as 1250 and is compared with v.number * 100. Rows written from
        // texts and booleans have no number, so they meet neither this bound nor AtMost.
        conditions.add(std::string(kExists) + "v.number * 100 >= ?)",
                       {attribute.definitionId, attribute.hundredths});
        break;
      case Kind::AtMost:
        conditions.add(std::string(kExists) + "v.number * 100 <= ?)",
                       {attribute.definitionId, attribute.hundredths});
        break;
    }
  }
  return conditions;
}

// `column` as its value's position in `values` (fixed texts of the service, never a caller's).
std::string rankOf(std::string_view column, const std::vector<std::string_view>& values) {
  // Three values rank as 0, 1 and 2, and anything else as 3. The values go into the SQL unescaped,
  // so they must not contain a single quote.
  std::string sql = "CASE " + std::string(column);
  for (std::size_t i = 0; i < values.size(); ++i) {
    sql += " WHEN '" + std::string(values[i]) + "' THEN " + std::to_string(i);
  }
  return sql + " ELSE " + std::to_string(values.size()) + " END";
}

// The figures of one group of accounts with the same sale status and health.
struct GroupFigures {
  // The order of the fields is that of columns 2 to 7 in the group queries of totals and
  // summaryTotals, which fill this struct by position.
  std::int64_t count = 0;
  std::int64_t costSum = 0;
  std::int64_t sellingSum = 0;
  // The sum of the accounts' intake days as day numbers, not of their ages; the ages follow once
  // the day number of today is known.
  std::int64_t intakeDaySum = 0;
  // Selling price less cost, taken only from accounts that have both prices. profitCovered is the
  // number of those accounts, so a reader can tell how much of the stock the profit speaks for.
  std::int64_t profitSum = 0;
  std::int64_t profitCovered = 0;
};

// Adds a group to the totals: to the counts always, to the stock figures when the group is in
// the valid stock. Returns the group's intake days when it is (summed for the stock age).
std::int64_t addGroup(AccountTotals& totals, std::string_view saleStatus, std::string_view health,
                      const GroupFigures& group) {
  totals.count += group.count;
  totals.bySaleStatus[std::string(saleStatus)] += group.count;
  totals.byHealth[std::string(health)] += group.count;
  const auto status = game_accounts::saleStatusFromCode(saleStatus);
  const auto state = game_accounts::healthFromCode(health);
  // A group with a code that is not known is counted above but is not stock. Returning 0 here
  // keeps its intake days out of the sum, which has to cover the same accounts as stockCount for
  // the age calculation to hold.
  if (!status || !state || !game_accounts::inValidStock(*status, *state)) return 0;
  totals.stockCount += group.count;
  totals.totalCost += group.costSum;
  totals.totalSellingPrice += group.sellingSum;
  totals.expectedProfit += group.profitSum;
  totals.profitCovered += group.profitCovered;
  return group.intakeDaySum;
}

}  // namespace

const ListColumns& GameAccountStore::listNames() {
  // Statuses sort in their own order (the sale cycle, then health from sound to void), not by
  // their codes; a value outside the list comes after the listed ones.
  static const std::string saleStatusOrder = [] {
    // The order of this list is the sort order: Unlisted ranks 0 and AfterSale 4. A status missing
    // from it would sort after all of these.
    std::vector<std::string_view> codes;
    for (const auto status : {SaleStatus::Unlisted, SaleStatus::Listed, SaleStatus::Selling,
                              SaleStatus::Sold, SaleStatus::AfterSale}) {
      codes.push_back(game_accounts::saleStatusCode(status));
    }
    return rankOf("a.sale_status", codes);
  }();
  static const std::string healthOrder =
      rankOf("a.health",
             {game_accounts::healthCode(Health::Normal), game_accounts::healthCode(Health::Problem),
              game_accounts::healthCode(Health::Void)});
  static const std::string realNameOrder =
      rankOf("a.real_name_status",
             {game_accounts::kRealNameStatuses.begin(), game_accounts::kRealNameStatuses.end()});
  // The order texts above are static and built before the list, so they last as long as it does.
  // accountConditions takes its plain filters from here and orderBy its sort columns, which makes
  // these names the ones a caller can use. All columns carry the prefix a. because the queries
  // join further tables.
  static const ListColumns list(
      {.sort = {{"number", "a.number"},
                {"status", saleStatusOrder},
                {"accountStatus", healthOrder},
                {"realNameStatus", realNameOrder},
                {"updatedAt", "a.updated_at"},
                {"createdAt", "a.created_at"},
                {"acquiredAt", "a.acquired_at"}},
       .filters = {{"gameId", "a.game_id"},
                   {"accountType", "a.account_type"},
                   {"serverId", "a.server_id"},
                   {"realNameStatus", "a.real_name_status"},
                   {"createdBy", "a.created_by"},
                   {"recoveryEmployeeId", "a.recovery_employee_id"},
                   {"recoveryChannelId", "a.recovery_channel_id"},
                   {"distributionTagId", "a.distribution_tag_id"},
                   {"dataSource", "a.data_source"}},
       .flags = {},
       .search = {"a.number", "a.bound_phone", "a.seller_phone", "a.uid", "a.product_title"},
       .defaultOrder = "a.created_at DESC, a.id DESC",
       .tieBreak = "a.id"});
  return list;
}

// Plain column order, so that the (tenant, column, id) indexes serve the page.
std::string GameAccountStore::orderBy(const AccountOrder& order) {
  const std::string direction = order.direction == SortDirection::Ascending ? " ASC" : " DESC";
  // Handled apart because the id is the tie-break as well and would otherwise be named twice.
  if (order.key == "id") return "ORDER BY a.id" + direction;
  const auto column = ListSql::sortColumn(listNames(), order.key);
  // Throws instead of falling back to a default order: the name of the sort is expected to have
  // been checked before it gets here.
  if (!column) throw std::logic_error("not a sort name of the game accounts: " + order.key);
  // The intake time may be empty: empty first going up, last going down, on every store
  // (SQLite's own order; the index of PostgreSQL keeps that order too). The other sort columns
  // are never empty, and naming the order of empty values would keep PostgreSQL from their
  // indexes.
  const std::string nulls = order.key != "acquiredAt"                     ? ""
                            : order.direction == SortDirection::Ascending ? " NULLS FIRST"
                                                                          : " NULLS LAST";
  // The tie-break runs in the same direction as the column, so that an index on both can be read
  // straight through either way. Descending acquiredAt gives ORDER BY a.acquired_at DESC NULLS
  // LAST, a.id DESC.
  return "ORDER BY " + std::string(*column) + direction + nulls + ", a.id" + direction;
}

std::optional<GameAccount> GameAccountStore::find(std::string_view id) {
  AccountFilter filter;
  // Goes through the common filter, so the tenant condition applies and another tenant's id is
  // simply not found.
  filter.ids = {std::string(id)};
  auto query = selectRows(connection_, selectFor(connection_.dialect()), kFromJoined,
                          accountConditions(filter, tenantId_, connection_.dialect()), "");
  if (!query.next()) return std::nullopt;
  std::vector<GameAccount> found{readAccount(query.row())};
  // Adds the settlements and the current sale, which readAccount leaves empty. readOrders works on
  // a list, hence the vector of one.
  readOrders(found);
  return std::move(found.front());
}

// Returns the accounts without settlements and sale; readOrders fills those in for a whole list
// with two queries instead of two for each account.
std::vector<GameAccount> GameAccountStore::list(const AccountFilter& filter,
                                                const AccountOrder& order, const PageWindow* page) {
  auto query =
      selectRows(connection_, selectFor(connection_.dialect()), kFromJoined,
                 accountConditions(filter, tenantId_, connection_.dialect()), orderBy(order), page);
  std::vector<GameAccount> items;
  while (query.next()) items.push_back(readAccount(query.row()));
  return items;
}

// Hands over one account at a time, so a long result does not have to fit in memory. The query
// stays open while `each` runs, so `each` should not write through the same connection: such a
// write would upgrade the open read, with the refusal described in addToSummary.
void GameAccountStore::visit(const AccountFilter& filter, const AccountOrder& order,
                             const std::function<void(GameAccount&&)>& each) {
  auto query = selectRows(connection_, selectFor(connection_.dialect()), kFromJoined,
                          accountConditions(filter, tenantId_, connection_.dialect()),
                          orderBy(order), nullptr);
  while (query.next()) each(readAccount(query.row()));
}

std::vector<GameSums> GameAccountStore::sumsByGame(const AccountFilter& filter) {
  const auto conditions = accountConditions(filter, tenantId_, connection_.dialect());
  // The test on canceled_at belongs to the join: in WHERE it would drop an account whose only
  // sales were canceled, and here that account stays with no sale price. The account figures rely
  // on at most one uncanceled sale per account, as a second would count the account and its prices
  // again. sort_order is grouped so that the result can be ordered by it.
  auto query = connection_.prepare(
      "SELECT a.game_id, COALESCE(g.name, ''), COUNT(*), COALESCE(SUM(a.cost_price), 0),"
      " COALESCE(SUM(a.selling_price), 0), COALESCE(SUM(sale.sale_price), 0) " +
      std::string(kFromJoined) +
      " LEFT JOIN game_account_sales sale ON sale.account_id = a.id AND sale.canceled_at IS NULL" +
      conditions.where() +
      " GROUP BY a.game_id, g.name, g.sort_order ORDER BY g.sort_order, g.name, a.game_id");
  conditions.bindTo(query);
  std::vector<GameSums> sums;
  while (query.next()) {
    const auto row = query.row();
    sums.push_back(
        {row.text(0), row.text(1), row.integer(2), row.integer(3), row.integer(4), row.integer(5)});
  }
  return sums;
}

std::int64_t GameAccountStore::count(const AccountFilter& filter) {
  // The joins are left out because the conditions use only columns of `a` and subqueries of their
  // own.
  return countRows(connection_, kFrom, accountConditions(filter, tenantId_, connection_.dialect()));
}

void GameAccountStore::readOrders(std::vector<GameAccount>& accounts) {
  // Nothing to look up, so no query is made with an empty list of ids.
  if (accounts.empty()) return;
  // The pointers lead into the caller's vector, which must not grow or be reordered while they are
  // in use. Both queries ask only for these ids, so every returned row finds its account.
  std::map<std::string, GameAccount*> byId;
  std::vector<std::string> ids;
  for (auto& account : accounts) {
    byId[account.id] = &account;
    ids.push_back(account.id);
  }
  // The conditions common to both queries, with the table's alias put in front. Rows of another
  // tenant stay out even if they carry one of the ids.
  const auto scoped = [&](std::string_view table) {
    Conditions conditions;
    conditions.add(std::string(table) + ".tenant_id = ?", {tenantId_});
    conditions.in(std::string(table) + ".account_id", ids);
    return conditions;
  };
  {
    const auto conditions = scoped("r");
    auto query =
        selectRows(connection_,
                   "SELECT r.account_id, r.id, r.amount, r.by_id, r.by_name, r.settled_at, r.notes",
                   "FROM recovery_settlements r", conditions, "ORDER BY r.settled_at, r.id");
    while (query.next()) {
      const auto row = query.row();
      // Settlements are appended in the order of their time, so the accounts have to come in
      // without any; a second call on the same list would add each settlement again.
      byId.at(row.text(0))
          ->settlements.push_back(
              {row.text(1), row.integer(2), row.text(3), row.text(4), row.text(5), row.text(6)});
    }
  }
  auto conditions = scoped("s");
  // Canceled sales stay in the table but are not the account's sale. An account without another
  // keeps its sale unset.
  conditions.add("s.canceled_at IS NULL");
  auto query = selectRows(connection_,
                          "SELECT s.account_id, s.id, s.channel_id, s.channel_name, s.order_no,"
                          " s.sale_price, s.refunds, s.sold_at, s.completed_at, s.created_at",
                          "FROM game_account_sales s", conditions, "");
  while (query.next()) {
    const auto row = query.row();
    game_accounts::AccountSale sale;
    sale.id = row.text(1);
    sale.channelId = row.text(2);
    sale.channelName = row.text(3);
    sale.orderNo = row.text(4);
    sale.salePrice = row.optionalInteger(5);
    // A damaged column reads as no refunds, elements that are not objects are skipped, and a
    // missing field takes the default given here.
    for (const auto& refund : parsedOr(row.text(6), json::array())) {
      if (!refund.is_object()) continue;
      sale.refunds.push_back({refund.value("amount", std::int64_t{0}), refund.value("reason", ""),
                              refund.value("returned", false), refund.value("refundedAt", "")});
    }
    sale.soldAt = row.optionalText(7);
    sale.completedAt = row.optionalText(8);
    sale.createdAt = row.text(9);
    byId.at(row.text(0))->sale = std::move(sale);
  }
}

void GameAccountStore::insertSettlement(std::string_view accountId,
                                        const game_accounts::RecoverySettlement& settlement) {
  connection_.execute(
      "INSERT INTO recovery_settlements (id, tenant_id, account_id, amount, by_id, by_name,"
      " settled_at, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      settlement.id, tenantId_, accountId, settlement.amount, settlement.by, settlement.byName,
      settlement.at, settlement.notes);
}

void GameAccountStore::insertSale(std::string_view accountId,
                                  const game_accounts::AccountSale& sale) {
  // The four keys are the ones readOrders asks for. A key renamed on one side only would not fail
  // but read back as its default, for instance an amount of 0.
  json refunds = json::array();
  for (const auto& refund : sale.refunds) {
    refunds.push_back({{"amount", refund.amount},
                       {"reason", refund.reason},
                       {"returned", refund.returned},
                       {"refundedAt", refund.refundedAt}});
  }
  // An absent sale price, sale time or completion time is bound as NULL and comes back as absent.
  connection_.execute(
      "INSERT INTO game_account_sales (id, tenant_id, account_id, channel_id, channel_name,"
      " order_no, sale_price, refunds, sold_at, completed_at, created_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      sale.id, tenantId_, accountId, sale.channelId, sale.channelName, sale.orderNo, sale.salePrice,
      refunds.dump(), sale.soldAt, sale.completedAt, sale.createdAt);
}

// Computes the figures from the accounts themselves, so it can serve any filter; summaryTotals
// gives the same kind of figures for the few scopes the summary table can answer.
AccountTotals GameAccountStore::totals(const AccountFilter& filter, std::string_view now) {
  // Per sale status and health, as the running summary keeps them; addGroup decides which
  // groups are stock.
  constexpr std::string_view kSelectGroups =
      "SELECT a.sale_status, a.health, COUNT(*), COALESCE(SUM(a.cost_price), 0),"
      " COALESCE(SUM(a.selling_price), 0), COALESCE(SUM(a.intake_day), 0),"
      " COALESCE(SUM(CASE WHEN a.cost_price IS NOT NULL AND a.selling_price IS NOT NULL"
      " THEN a.selling_price - a.cost_price END), 0),"
      " SUM(CASE WHEN a.cost_price IS NOT NULL AND a.selling_price IS NOT NULL"
      " THEN 1 ELSE 0 END) ";
  const auto scopedConditions = accountConditions(filter, tenantId_, connection_.dialect());
  auto query = connection_.prepare(std::string(kSelectGroups) + std::string(kFrom) +
                                   scopedConditions.where() + " GROUP BY a.sale_status, a.health");
  scopedConditions.bindTo(query, 1);
  AccountTotals totals;
  // The stock age comes from two sums instead of one subtraction per account. With today as day
  // 2460000 and two accounts taken in on days 2459990 and 2459997, it is 2 * 2460000 - 4919987 =
  // 13, which is 10 days plus 3. An intake day after today could make the result negative, so it
  // is held at 0.
  std::int64_t intakeDaysSum = 0;
  while (query.next()) {
    const auto row = query.row();
    intakeDaysSum += addGroup(totals, row.text(0), row.text(1),
                              {row.integer(2), row.integer(3), row.integer(4), row.integer(5),
                               row.integer(6), row.integer(7)});
  }
  // Whole days from each intake day to today, summed without a function call per row.
  totals.stockDaysSum =
      std::max<std::int64_t>(0, totals.stockCount * julianToday(now) - intakeDaysSum);
  return totals;
}

// Lets the database work out the day number, as a whole number on the scale that intake_day has to
// share. The cast cuts the fraction off, so a value ending in .5 becomes the whole number below
// it.
std::int64_t GameAccountStore::julianToday(std::string_view now) {
  auto today = connection_.prepare("SELECT CAST(julianday(?) AS INTEGER)");
  today.bind(now).next();
  return today.row().integer(0);
}

// Adds up the rows of game_account_summary, so the cost depends on the number of groups and not of
// accounts. Rows with a count of 0 are passed over: addToSummary leaves a group's row in place
// when its last account moves away.
AccountTotals GameAccountStore::summaryTotals(const SummaryScope& scope, std::string_view now) {
  std::string sql =
      "SELECT sale_status, health, account_count, cost_sum, selling_sum, intake_day_sum,"
      " profit_sum, profit_covered FROM game_account_summary"
      " WHERE tenant_id = ? AND account_count <> 0";
  if (scope.gameId) sql += " AND game_id = ?";
  auto query = connection_.prepare(sql);
  query.bind(tenantId_);
  // The game's mark is the second one, after the tenant; it exists only when the condition was
  // added above, so both tests on gameId go together.
  if (scope.gameId) query.bindAt(2, *scope.gameId);
  AccountTotals totals;
  std::int64_t intakeDaysSum = 0;
  while (query.next()) {
    const auto row = query.row();
    const auto saleStatus = row.text(0);
    const auto health = row.text(1);
    // Health and status row are tested here and not in the SQL, since both codes are part of the
    // group's key and there are only a few groups to pass through.
    if (scope.health && *scope.health != health) continue;
    if (scope.statusRow && !scope.statusRow->matches(saleStatus, health)) continue;
    intakeDaysSum += addGroup(totals, saleStatus, health,
                              {row.integer(2), row.integer(3), row.integer(4), row.integer(5),
                               row.integer(6), row.integer(7)});
  }
  totals.stockDaysSum =
      std::max<std::int64_t>(0, totals.stockCount * julianToday(now) - intakeDaysSum);
  return totals;
}

// Computes the summary anew from the accounts of all tenants, which is needed after records were
// written by insertRecordOnly alone. The sums have to follow the same rules as the shares in
// addToSummary, or later changes would take away something other than what was put in. Both
// statements belong in one transaction, so that no reader meets the emptied table.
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

// Adds the share of one account to its group, or takes it away when `sign` is -1. The share is
// read from the stored row, so the moment of the call matters: before a change it is the old
// share, after it the new one. An account that does not exist changes nothing.
void GameAccountStore::addToSummary(std::string_view id, int sign) {
  // The account's figures are read to the end before the summary is written: a read still open
  // on the connection would make the write an upgrade of that read, which SQLite refuses at once
  // (without waiting) whenever another connection writes at the same moment.
  std::string gameId;
  std::string saleStatus;
  std::string health;
  std::optional<std::int64_t> cost;
  std::optional<std::int64_t> selling;
  std::int64_t intakeDay = 0;
  {
    auto query = connection_.prepare(
        "SELECT game_id, sale_status, health, cost_price, selling_price, intake_day"
        " FROM game_accounts WHERE tenant_id = ? AND id = ?");
    if (!query.bind(tenantId_, id).next()) return;
    const auto row = query.row();
    gameId = row.text(0);
    saleStatus = row.text(1);
    health = row.text(2);
    cost = row.optionalInteger(3);
    selling = row.optionalInteger(4);
    // Taken from the table because the day is not among the columns that insertRecordOnly and
    // update write.
    intakeDay = row.integer(5);
  }
  // Profit counts only when both prices are known. For cost 100 and selling price 150, a sign of
  // -1 contributes -1 account, -100 cost, -150 selling price, -50 profit and -1 covered. With the
  // cost missing, the selling price still counts, but profit and covered are 0.
  const bool covered = cost && selling;
  const std::int64_t s = sign;
  // The first account of a group creates the row, and later shares are added to it. The addition
  // is done by the database on the stored value, so no sum read earlier can overwrite a newer one.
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
      tenantId_, gameId, saleStatus, health, s, s * cost.value_or(0), s * selling.value_or(0),
      s * intakeDay, covered ? s * (*selling - *cost) : 0, covered ? s : 0);
}

// Finds another account of the game that uses the login and is neither void nor sold, the newest
// if there are several. exceptId leaves out the account being checked, which would otherwise be
// found as its own duplicate. Settlements and sale are not filled in.
std::optional<GameAccount> GameAccountStore::liveWithLogin(std::string_view gameId,
                                                           std::string_view login,
                                                           std::string_view exceptId) {
  AccountFilter filter;
  filter.anyOf["gameId"] = {std::string(gameId)};
  filter.loginAccount = std::string(login);
  // The codes are written out here and in the next line, so they have to agree with those that
  // healthCode and saleStatusCode write to the table.
  filter.healthNot = "void";
  filter.saleStatusNot = "sold";
  auto conditions = accountConditions(filter, tenantId_, connection_.dialect());
  conditions.add("a.id <> ?", {std::string(exceptId)});
  const PageWindow first{1, 0};
  auto query = selectRows(connection_, selectFor(connection_.dialect()), kFromJoined, conditions,
                          "ORDER BY a.created_at DESC, a.id DESC", &first);
  std::vector<GameAccount> found;
  while (query.next()) found.push_back(readAccount(query.row()));
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

// Definitions are looked up by id alone, without the tenant; an unknown id gives no value.
std::optional<std::string> GameAccountStore::attributeValueType(std::string_view definitionId) {
  auto query = connection_.prepare("SELECT value_type FROM attribute_definitions WHERE id = ?");
  if (!query.bind(definitionId).next()) return std::nullopt;
  return query.row().text(0);
}

// Counts per tenant, with the tenant's id in the name of the sequence. The row is created at 0 if
// missing, raised, and then read back. The three statements need one transaction: otherwise
// another connection could raise the value before it is read, and both would get the same number.
std::string GameAccountStore::nextNumber() {
  const std::string name = "game_account_number:" + tenantId_;
  connection_.execute(
      "INSERT INTO sequences (name, value) VALUES (?, 0) ON CONFLICT (name) DO NOTHING", name);
  connection_.execute("UPDATE sequences SET value = value + 1 WHERE name = ?", name);
  auto query = connection_.prepare("SELECT value FROM sequences WHERE name = ?");
  query.bind(name).next();
  char text[24];
  // Six digits are the least, not the most: 42 gives 000042, and 1234567 is printed in full. The
  // buffer has room for the longest 64-bit number with its sign.
  std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(query.row().integer(0)));
  return text;
}

// The summary comes last because addToSummary reads the account back from the table and would find
// nothing before the record is there.
void GameAccountStore::insert(const GameAccount& account) {
  insertRecordOnly(account);
  writeSideTables(account);
  addToSummary(account.id, 1);
}

// Writes the account's row and nothing else. Whoever calls it without insert has to see to
// writeSideTables, or the tag and attribute filters miss the account, and to the summary, for
// which rebuildSummary serves many records at once. The tenant is the store's own, not the one in
// the record, and shelf_state is derived from status and health.
void GameAccountStore::insertRecordOnly(const GameAccount& a) {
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
      game_accounts::healthCode(a.health), game_accounts::shelfStateCode(a.status, a.health),
      a.problemReason, a.voidReason, a.voidSource, a.mergedInto, a.recoveryStatus,
      a.recoverySettleStatus, a.dataSource, a.syncSource, a.createdBy, a.acquiredAt, a.stockedAt,
      a.listedAt, a.createdAt, a.updatedAt);
}

// Sets the number last given out, so a value of 500 makes nextNumber return 000501. An existing
// value is replaced even by a lower one, after which numbers would be given out again.
void GameAccountStore::setLastNumber(std::int64_t value) {
  connection_.execute(
      "INSERT INTO sequences (name, value) VALUES (?, ?)"
      " ON CONFLICT (name) DO UPDATE SET value = excluded.value",
      "game_account_number:" + tenantId_, value);
}

// Changes the account only if the stored version is still the expected one; `a` has to carry the
// new version already. The old share leaves the summary first, because its figures and its group
// can no longer be read once the row is overwritten.
bool GameAccountStore::update(const GameAccount& a, std::int64_t expectedVersion) {
  addToSummary(a.id, -1);
  // The number, the data and sync sources, the creator and the creation time are not among the
  // columns, so changes to them in `a` are not saved.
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
      a.gameAttributes.dump(), game_accounts::saleStatusCode(a.status),
      game_accounts::healthCode(a.health), game_accounts::shelfStateCode(a.status, a.health),
      a.problemReason, a.voidReason, a.voidSource, a.mergedInto, a.recoveryStatus,
      a.recoverySettleStatus, a.acquiredAt, a.stockedAt, a.listedAt, a.updatedAt, tenantId_, a.id,
      expectedVersion);
  // No row matched: someone else saved the account in between, or it does not exist. The row is as
  // it was, so adding the share again restores the summary exactly; for a missing account both
  // calls do nothing.
  if (changed == 0) {
    addToSummary(a.id, 1);  // unchanged: give the share back
    return false;
  }
  // Runs only after the version matched, so a refused update leaves the attribute and tag rows
  // alone.
  writeSideTables(a);
  addToSummary(a.id, 1);
  return true;
}

// Rewrites the rows that the attribute and tag filters search, which repeat game_attributes and
// tag_ids of the account's record. Deleting first removes values the account no longer has,
// without comparing old and new.
void GameAccountStore::writeSideTables(const GameAccount& account) {
  connection_.execute("DELETE FROM game_account_attributes WHERE account_id = ?", account.id);
  for (const auto& [definitionId, value] : account.gameAttributes.items()) {
    // One attribute can give several rows, one for each option of a list. An option listed twice
    // is stored once, since the conflict is ignored, and a value without a number leaves that
    // column NULL.
    for (const auto& [text, number] : indexedValues(value)) {
      connection_.execute(
          "INSERT INTO game_account_attributes (account_id, definition_id, value, number)"
          " VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING",
          account.id, definitionId, text, number);
    }
  }
  connection_.execute("DELETE FROM game_account_tags WHERE account_id = ?", account.id);
  // A tag repeated in the list is likewise stored once, while tag_ids in the record keeps the list
  // as given.
  for (const auto& tag : account.tagIds) {
    connection_.execute(
        "INSERT INTO game_account_tags (account_id, tag_id) VALUES (?, ?) ON CONFLICT DO NOTHING",
        account.id, tag);
  }
}

}  // namespace lx::store
