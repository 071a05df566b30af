// The inventory of game accounts against the assembled service: sealed, idempotent creation and
// update, tenant isolation, cost stripping, the password reveal and its right, the attribute
// values of a changed game, list filters and figures.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "app/application.h"
#include "attributes/attribute_records.h"
#include "common/ids.h"
#include "common/money.h"
#include "common/utc_time.h"
#include "game_accounts/account.h"
#include "store/attribute_store.h"
#include "store/catalog_store.h"
#include "store/game_account_store.h"
#include "store/idempotency_store.h"
#include "store/membership_store.h"
#include "store/platform_settings_store.h"
#include "tenants/tenant_setup.h"
#include "tests/accounts_fixture.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/demo_service.h"
#include "tests/seeding.h"
#include "tests/test_support.h"
#include "users/accounts.h"

namespace lx {
namespace {

// Drives the inventory of game accounts over HTTP with browsers signed in as users of two tenants,
// and compares the answers with expected values. State is built either through create(), which
// goes through the service, or through stored(), which sets statuses, prices and times directly.
// Where an effect does not show in an answer, such as a logged password reveal, the test opens its
// own database connection. Versions matter throughout: a new account has version 1 and each
// accepted write adds one, so later steps depend on the number of earlier ones. The demo tests use
// no fixture and start a service with the demo data instead.
TEST_F(AccountsHttpTest, CreatedAccountStartsUnlistedAndNeverShowsThePassword) {
  auto admin = signedIn("admin.a");
  const auto created = create(admin, form("login-1"));
  EXPECT_EQ(created.value("status", ""), "待上架");
  EXPECT_EQ(created.value("accountStatus", ""), "正常");
  EXPECT_EQ(created.value("version", 0), 1);
  // Numbers are padded to six digits, and the first account of a tenant gets 000001.
  EXPECT_EQ(created.value("number", ""), "000001");
  EXPECT_EQ(created.value("gameName", ""), "甲游戏");
  EXPECT_EQ(created.value("accountTypeName", ""), "官服");
  EXPECT_EQ(created.value("costPrice", ""), "80.50");
  EXPECT_TRUE(created.value("hasPassword", false));
  const auto id = created.value("id", "");
  // Both the list and the detail are searched as raw text, so the password or its sealed form
  // would be found under whatever field name it appeared.
  for (const auto& path : {kAccounts, kAccounts + "/" + id}) {
    const auto answer = admin.get(path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body.find(kGamePassword), std::string::npos) << path;
    EXPECT_EQ(answer->body.find("passwordSealed"), std::string::npos) << path;
  }
  const auto revealed =
      bodyOf(admin.post(kAccounts + "/" + id + "/credentials/reveal", json::object()));
  EXPECT_EQ(revealed.value("password", ""), kGamePassword);
  // The reveal leaves a record in the database, and exactly one is expected, so the list and
  // detail reads above must not count as reveals.
  auto connection = app_->database().connect();
  EXPECT_EQ(store::countCredentialReveals(*connection, tenantA_, id), 1);
}

TEST_F(AccountsHttpTest, IdempotentCreateKeepsOneAccountAcrossFailuresAndRetries) {
  auto admin = signedIn("admin.a");
  // The header stays on this browser for the following requests until extraHeaders is cleared, so
  // the next four calls share one key.
  admin.extraHeaders["Idempotency-Key"] = "7f0c6a52-0d3e-4c55-9a57-4b0f7a1d2c11";
  // A refused attempt leaves the key free for the corrected request.
  expectError(admin.postSealed(kAccounts, form("")), 400, "VALIDATION_ERROR");
  // The same key with the same content replays the first answer: the second call returns the id of
  // the first and makes no new account.
  const auto first = create(admin, form("login-1"));
  const auto again = create(admin, form("login-1"));
  EXPECT_EQ(again.value("id", ""), first.value("id", ""));
  // The key is bound to the content it was first accepted with, so another login under the same
  // key is a conflict and not a replay.
  expectError(admin.postSealed(kAccounts, form("login-2")), 409, "IDEMPOTENCY_KEY_REUSED");
  // Cleared before the count, which shows that four attempts under one key left a single account.
  admin.extraHeaders.clear();
  EXPECT_EQ(bodyOf(admin.get(kAccounts)).value("total", -1), 1);
}

TEST_F(AccountsHttpTest, AnotherTenantsAccountIsNotFound) {
  auto adminA = signedIn("admin.a");
  const auto id = create(adminA, form("login-1")).value("id", "");
  auto adminB = signedIn("admin.b");
  const auto path = kAccounts + "/" + id;
  // The answer is 404 and not 403 on reads, edits, reveals and actions alike, so a user of another
  // tenant cannot tell that the id exists.
  expectError(adminB.get(path), 404, "NOT_FOUND");
  expectError(adminB.patchSealed(path, {{"notes", "改"}}), 404, "NOT_FOUND");
  expectError(adminB.post(path + "/credentials/reveal", json::object()), 404, "NOT_FOUND");
  expectError(adminB.post(path + "/actions/void", json::object()), 404, "NOT_FOUND");
  expectError(adminB.get(path + "/public-product"), 404, "NOT_FOUND");
  expectError(adminB.get(path + "/data-sources"), 404, "NOT_FOUND");
  // The intake check takes a game and a login instead of an id, so it answers 200 with nothing
  // found. Anything else would reveal that another tenant holds this login.
  const auto intake =
      bodyOf(adminB.get(kAccounts + "/intake-check?gameId=" + gameX_ + "&loginAccount=login-1"));
  EXPECT_TRUE(intake.at("active").is_null());
  EXPECT_TRUE(intake.at("history").empty());
  EXPECT_EQ(bodyOf(adminB.get(kAccounts)).value("total", -1), 0);
}

TEST_F(AccountsHttpTest, CostValuesAndFiltersAreLeftOutWithoutTheCostRight) {
  auto admin = signedIn("admin.a");
  const auto id = create(admin, form("login-1")).value("id", "");
  // The second argument of form() is the selling price. The default price is 100.00, which gives
  // the 400.00 checked below, and both accounts cost 80.50.
  create(admin, form("login-2", "300.00"));
  // With the cost right the filter works: both accounts cost 80.50, below 90, so none is left.
  const auto adminList = bodyOf(admin.get(kAccounts + "?minCost=90"));
  EXPECT_EQ(adminList.value("total", -1), 0);
  auto clerk = signedIn("clerk.a");
  const auto list = bodyOf(clerk.get(kAccounts + "?minCost=90&sortBy=number"));
  // For the clerk the same filter must have no effect. If it were applied, the total would drop to
  // 0, and by varying the bound he could work out the cost of an account.
  EXPECT_EQ(list.value("total", -1), 2) << "cost filters are ignored";
  // The cost fields are left out altogether, not sent as null or zero. Expected profit is dropped
  // too, because together with the selling price it would give the cost away.
  EXPECT_FALSE(list.contains("totalCost"));
  EXPECT_EQ(list.value("totalSellingPrice", ""), "400.00");
  EXPECT_FALSE(list.at("stats").contains("expectedProfit"));
  for (const auto& item : list.at("items")) EXPECT_FALSE(item.contains("costPrice"));
  const auto detail = bodyOf(clerk.get(kAccounts + "/" + id));
  EXPECT_FALSE(detail.at("account").contains("costPrice"));
  // The admin still sees the sum, 2 × 80.50 = 161.00, so the figures were withheld from the clerk
  // and not lost.
  EXPECT_EQ(bodyOf(admin.get(kAccounts)).value("totalCost", ""), "161.00");
}

TEST_F(AccountsHttpTest, RevealNeedsTheCredentialsRight) {
  auto clerk = signedIn("clerk.a");
  // The clerk creates the account himself, so the refusal shows that having made an account does
  // not replace the credentials right.
  const auto id = create(clerk, form("login-1")).value("id", "");
  expectError(clerk.post(kAccounts + "/" + id + "/credentials/reveal", json::object()), 403,
              "FORBIDDEN");
  auto connection = app_->database().connect();
  // A refused reveal must not be logged as one, or the record would claim that the password had
  // been shown.
  EXPECT_EQ(store::countCredentialReveals(*connection, tenantA_, id), 0);
}

TEST_F(AccountsHttpTest, ChangingTheGameDropsTheOldGamesAttributes) {
  auto admin = signedIn("admin.a");
  auto body = form("login-1");
  // The game has no attribute UNKNOWN. It is dropped without an error, and only the defined value
  // is stored.
  body["gameAttributes"] = {{"DX", "钻石"}, {"UNKNOWN", "x"}};
  const auto created = create(admin, body);
  EXPECT_EQ(created.at("gameAttributes"), json({{"DX", "钻石"}}));
  const auto path = kAccounts + "/" + created.value("id", "");
  // The game and the new attributes go in one request, so DY has to be checked against the new
  // game and not the one still stored.
  const auto moved =
      bodyOf(admin.patchSealed(path, {{"gameId", gameY_}, {"gameAttributes", {{"DY", "王者"}}}}));
  EXPECT_EQ(moved.at("gameAttributes"), json({{"DY", "王者"}}));
  // The account type belonged to the old game and is emptied with the change. The default "?"
  // tells a missing field from an empty one.
  EXPECT_EQ(moved.value("accountType", "?"), "");
  EXPECT_EQ(moved.value("version", 0), 2);
  // The filter finds 王者 by a part of its text. The old value must be gone from the filter as well
  // as from the answer, which the next query checks.
  EXPECT_EQ(bodyOf(admin.get(kAccounts + "?attribute.DY=王")).value("total", -1), 1);
  EXPECT_EQ(bodyOf(admin.get(kAccounts + "?attribute.DX=钻")).value("total", -1), 0);
}

TEST_F(AccountsHttpTest, UpdateChecksVersionAndOwnership) {
  auto admin = signedIn("admin.a");
  const auto path = kAccounts + "/" + create(admin, form("login-1")).value("id", "");
  auto clerk = signedIn("clerk.a");
  // The clerk may edit accounts, as the end of the test shows, but not this one, which the admin
  // created.
  expectError(clerk.patchSealed(path, {{"notes", "改"}}), 403, "FORBIDDEN");
  // The stored version is 1, so a request that names 7 is refused as stale. The next edit names no
  // version and is accepted without that check.
  expectError(admin.patchSealed(path, {{"notes", "改"}, {"version", 7}}), 409, "VERSION_CONFLICT");
  const auto updated = bodyOf(admin.patchSealed(path, {{"notes", "改"}, {"password", ""}}));
  EXPECT_EQ(updated.value("notes", ""), "改");
  EXPECT_TRUE(updated.value("hasPassword", false)) << "an empty password keeps the stored one";
  // The same kind of edit that was refused above succeeds on an account that the clerk made.
  const auto own = create(clerk, form("login-2")).value("id", "");
  EXPECT_EQ(
      bodyOf(clerk.patchSealed(kAccounts + "/" + own, {{"notes", "自己的"}})).value("notes", ""),
      "自己的");
}

TEST_F(AccountsHttpTest, ListFiltersAndStatusFigures) {
  auto admin = signedIn("admin.a");
  create(admin, form("alpha-1", "100"));
  create(admin, form("beta-2", "250"));
  create(admin, form("gamma-3", "400"));
  struct Case {
    std::string query;
    int total;
  };
  // %25 is an encoded percent sign and must be searched as a plain character, since as a wildcard
  // it would match all three. The price range includes its bounds: 200 to 400 finds 250 and 400.
  // The value none ticks no status and so gives an empty list, unlike a missing parameter, which
  // gives everything.
  const std::vector<Case> cases = {
      {"", 3},
      {"?q=beta", 1},
      {"?q=%25", 0},
      {"?minPrice=200&maxPrice=400", 2},
      {"?statuses=" + std::string("%E5%BE%85%E4%B8%8A%E6%9E%B6"), 3},  // 待上架
      {"?statuses=none", 0},
      {"?statuses=all", 3},
      {"?accountStatus=%E4%BD%9C%E5%BA%9F%E5%8F%B7", 0},  // 作废号
      {"?gameId=" + gameY_, 0},
      {"?listingChannelId=pangxie", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bodyOf(admin.get(kAccounts + c.query)).value("total", -1), c.total) << c.query;
  }
  // Three accounts in pages of two leave only the third on page 2, while the total still counts
  // the whole list and not the page.
  const auto page = bodyOf(admin.get(kAccounts + "?sortBy=number&sortOrder=asc&pageSize=2&page=2"));
  ASSERT_EQ(page.at("items").size(), 1u);
  EXPECT_EQ(page.at("items").at(0).value("loginAccount", ""), "gamma-3");
  EXPECT_EQ(page.value("total", -1), 3);
  const auto& statuses = page.at("stats").at("statuses");
  // Five sale statuses and two health states make up the row. Statuses without accounts stay in it
  // with a count of zero.
  ASSERT_EQ(statuses.size(), 7u);
  EXPECT_EQ(statuses.at(0), json({{"status", "待上架"}, {"count", 3}}));
  // Each of the three accounts was created with a cost, so the profit is known for all of them.
  EXPECT_EQ(page.at("stats").value("profitCovered", -1), 3);
  // The password is not a sortable column, and asking for it is an error instead of being ignored.
  expectError(admin.get(kAccounts + "?sortBy=password"), 400, "VALIDATION_ERROR");
}

// The status row ticks sale statuses and health states, two independent axes: an account is
// listed when either of its states is ticked, and each ticked status counts the accounts it
// matches, so that a problem account waiting for listing stays on the stock tab. The stock
// figures cover the valid stock of the list whichever statuses were ticked.
TEST_F(AccountsHttpTest, StatusRowMatchesEitherAxisAndCountsEachTickedStatus) {
  using game_accounts::Health;
  using game_accounts::SaleStatus;
  // Returns a function that captures both prices by value, because it is called after priced() has
  // returned.
  const auto priced = [](std::optional<std::int64_t> cost, std::int64_t selling) {
    return [=](game_accounts::GameAccount& account) {
      account.costPrice = cost;
      account.sellingPrice = selling;
    };
  };
  std::map<std::string, std::string> names;  // id -> name
  const auto add = [&](const std::string& name, SaleStatus status, Health health,
                       std::optional<std::int64_t> cost, std::int64_t selling) {
    // stored() returns the id of the new account, so the answers can later be compared by readable
    // names instead of random ids.
    names[stored(status, health, priced(cost, selling))] = name;
  };
  // In stock: waiting, waitingProblem, selling, listedNoCost (no cost: only its asking price).
  add("waiting", SaleStatus::Unlisted, Health::Normal, 10000, 15000);
  // Each cost is twice the one before, so no two selections of accounts have the same sum, and a
  // wrong total tells which accounts were wrongly counted or left out.
  add("waitingProblem", SaleStatus::Unlisted, Health::Problem, 20000, 25000);
  add("listedVoid", SaleStatus::Listed, Health::Void, 40000, 45000);
  add("selling", SaleStatus::Selling, Health::Normal, 80000, 85000);
  add("sold", SaleStatus::Sold, Health::Normal, 160000, 165000);
  add("afterSaleProblem", SaleStatus::AfterSale, Health::Problem, 320000, 325000);
  add("listedNoCost", SaleStatus::Listed, Health::Normal, std::nullopt, 5000);

  struct Case {
    std::string query;
    std::set<std::string> listed;
    // One entry for each ticked status, in the fixed order of the status row and not of the
    // request: 作废号,已售出 is answered with 已售出 first.
    std::vector<std::pair<std::string, int>> statuses;
    // Both totals are in yuan, while the rows above are given in cents, so a cost of 10000 appears
    // as 100.00. Void, sold and after-sale accounts are left out of them even when they are
    // listed.
    std::string totalCost;
    std::string totalSellingPrice;
    // The number of stock accounts whose cost is known. listedNoCost adds 50.00 to the selling
    // total but is not counted here.
    int profitCovered;
  };
  // Without a filter the stock costs 100 + 200 + 800 = 1100.00 and is offered for 150 + 250 + 850
  // + 50 = 1300.00, with three known costs. With 待上架,已上架 ticked, listedVoid appears in the list
  // but adds nothing: 100 + 200 = 300.00 and 150 + 250 + 50 = 450.00. An account status narrows
  // the list further, and a ticked status that then matches nothing stays with count 0.
  const std::vector<Case> cases = {
      {"",
       {"waiting", "waitingProblem", "listedVoid", "selling", "sold", "afterSaleProblem",
        "listedNoCost"},
       {{"待上架", 2},
        {"已上架", 2},
        {"出售中", 1},
        {"已售出", 1},
        {"售后中", 1},
        {"问题号", 2},
        {"作废号", 1}},
       "1100.00",
       "1300.00",
       3},
      {"statuses=待上架,已上架",
       {"waiting", "waitingProblem", "listedVoid", "listedNoCost"},
       {{"待上架", 2}, {"已上架", 2}},
       "300.00",
       "450.00",
       2},
      {"statuses=待上架,已上架&accountStatus=问题号",
       {"waitingProblem"},
       {{"待上架", 1}, {"已上架", 0}},
       "200.00",
       "250.00",
       1},
      {"status=待上架&accountStatus=正常", {"waiting"}, {{"待上架", 1}}, "100.00", "150.00", 1},
      {"status=问题号",
       {"waitingProblem", "afterSaleProblem"},
       {{"问题号", 2}},
       "200.00",
       "250.00",
       1},
      {"statuses=作废号,已售出",
       {"listedVoid", "sold"},
       {{"已售出", 1}, {"作废号", 1}},
       "0.00",
       "0.00",
       0},
      {"statuses=none", {}, {}, "0.00", "0.00", 0},
  };
  auto admin = signedIn("admin.a");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // Answered from the running figures, and counted over the rows (the created range).
    for (const auto* rows : {"", "&createdFrom=2000-01-01"}) {
      // Fifty rows to a page are more than the seven accounts, so the set of names below is
      // complete. The query is encoded here, which lets the table keep its statuses readable.
      const auto answer =
          bodyOf(admin.get(kAccounts + "?pageSize=50&" + testing::encodedQuery(c.query) + rows));
      std::set<std::string> listed;
      // An id that this test did not store has no entry in the map, which yields an empty name and
      // so fails the comparison.
      for (const auto& item : answer.at("items")) listed.insert(names[item.value("id", "")]);
      EXPECT_EQ(listed, c.listed) << rows;
      EXPECT_EQ(answer.value("total", -1), static_cast<int>(c.listed.size())) << rows;
      std::vector<std::pair<std::string, int>> statuses;
      for (const auto& entry : answer.at("stats").at("statuses")) {
        // A missing count becomes -1, which no expected row holds, so it cannot be mistaken for a
        // status without accounts.
        statuses.emplace_back(entry.value("status", ""), entry.value("count", -1));
      }
      EXPECT_EQ(statuses, c.statuses) << rows;
      EXPECT_EQ(answer.value("totalCost", ""), c.totalCost) << rows;
      EXPECT_EQ(answer.value("totalSellingPrice", ""), c.totalSellingPrice) << rows;
      EXPECT_EQ(answer.at("stats").value("profitCovered", -1), c.profitCovered) << rows;
    }
  }
  // 正常 is a health state but not one of the seven that can be ticked. One wrong name refuses the
  // whole list, even beside a valid one.
  expectError(admin.get(kAccounts + "?" + testing::encodedQuery("statuses=待上架,正常")), 400,
              "VALIDATION_ERROR");
}

// Every sortable column sorts on the service, both ways, in its own order (statuses in their
// cycle, not by their codes or texts), ties broken by id; pages of a sorted list follow each
// other without gaps or repeats. Other names are refused.
TEST_F(AccountsHttpTest, EverySortableColumnSortsBothWaysWithStablePages) {
  using game_accounts::Health;
  using game_accounts::SaleStatus;
  // All three times have the same format and length, so comparing them as text gives the order in
  // time.
  const std::string t1 = "2026-03-01T08:00:00.000Z";
  const std::string t2 = "2026-03-02T08:00:00.000Z";
  const std::string t3 = "2026-03-03T08:00:00.000Z";
  struct Row {
    SaleStatus status;
    Health health;
    const char* realName;
    std::string createdAt;
    std::string updatedAt;
    std::optional<std::string> acquiredAt;
  };
  // Each column holds at least three different values, so a wrong order shows, and also repeats,
  // so the tie-break by id is put to the test. Two rows have no acquisition time and one has no
  // real-name status.
  const std::vector<Row> rows = {
      {SaleStatus::Sold, Health::Normal, "包人脸", t1, t3, t2},
      {SaleStatus::Unlisted, Health::Void, "可二次", t1, t2, std::nullopt},
      {SaleStatus::AfterSale, Health::Problem, "", t2, t1, t1},
      {SaleStatus::Listed, Health::Normal, "不可二次", t3, t3, t3},
      {SaleStatus::Selling, Health::Problem, "可二次", t2, t2, std::nullopt},
      {SaleStatus::Unlisted, Health::Normal, "包人脸", t3, t1, t2},
      {SaleStatus::Listed, Health::Void, "不可二次", t1, t3, t1},
  };
  for (const auto& row : rows) {
    // The callback overwrites the times of the account before it is stored, which the HTTP calls
    // used in these tests offer no way to do.
    stored(row.status, row.health, [&](game_accounts::GameAccount& account) {
      account.realNameStatus = row.realName;
      account.createdAt = row.createdAt;
      account.updatedAt = row.updatedAt;
      account.acquiredAt = row.acquiredAt;
    });
  }
  // The key an answered row sorts by, as text that compares in the expected order; a missing
  // time compares lowest, as the store keeps it.
  const auto rank = [](const json& row, const char* name, std::vector<std::string> order) {
    const auto value = row.value(name, "");
    // The key is the position in the expected order, such as "1" for 已上架. A value that is not in
    // the list gets the length of the list, so an empty real-name status ranks as "3", after the
    // three known ones. With at most five values a single digit is enough, and text order equals
    // number order.
    const auto found = std::find(order.begin(), order.end(), value);
    return std::to_string(found - order.begin());
  };
  using Key = std::function<std::string(const json&)>;
  const std::vector<std::pair<std::string, Key>> keys = {
      {"number", [](const json& row) { return row.value("number", ""); }},
      {"status",
       [&](const json& row) {
         return rank(row, "status", {"待上架", "已上架", "出售中", "已售出", "售后中"});
       }},
      {"accountStatus",
       [&](const json& row) {
         return rank(row, "accountStatus", {"正常", "问题号", "作废号"});
       }},
      {"realNameStatus",
       [&](const json& row) {
         return rank(row, "realNameStatus", {"可二次", "不可二次", "包人脸"});
       }},
      {"updatedAt", [](const json& row) { return row.value("updatedAt", ""); }},
      {"createdAt", [](const json& row) { return row.value("createdAt", ""); }},
      {"acquiredAt",
       [](const json& row) {
         // A missing time is answered as null. Turned into an empty text, it compares below any
         // real time and so comes first in ascending order.
         return row.at("acquiredAt").is_string() ? row.at("acquiredAt").get<std::string>() : "";
       }},
  };
  auto admin = signedIn("admin.a");
  for (const auto& [name, key] : keys) {
    for (const std::string order : {"asc", "desc"}) {
      SCOPED_TRACE(name + " " + order);
      const std::string query = kAccounts + "?sortBy=" + name + "&sortOrder=" + order;
      // One page with all the rows serves as the reference for the order, against which the small
      // pages are compared further down.
      const auto all = bodyOf(admin.get(query + "&pageSize=50")).at("items");
      ASSERT_EQ(all.size(), rows.size());
      std::set<std::string> keysSeen;
      for (std::size_t i = 0; i < all.size(); ++i) {
        keysSeen.insert(key(all[i]));
        if (i == 0) continue;
        // Key and id are compared as a pair. Equal keys are therefore ordered by id, and in
        // descending order the ids descend too. The comparison is strict, so a row that appeared
        // twice in a row would fail it.
        const auto before = std::make_pair(key(all[i - 1]), all[i - 1].value("id", ""));
        const auto after = std::make_pair(key(all[i]), all[i].value("id", ""));
        EXPECT_TRUE(order == "asc" ? before < after : before > after)
            << before.first << " / " << after.first;
      }
      // Guards the test itself: with only one or two different keys, a list in the wrong order
      // could too easily look sorted.
      EXPECT_GT(keysSeen.size(), 2u) << "the rows differ in this column";
      json paged = json::array();
      // Seven rows in pages of three give 3 + 3 + 1. Joined together, they must equal the single
      // page, so no row is skipped or repeated where ties cross a page border.
      for (int page = 1; page <= 3; ++page) {
        const auto answer = bodyOf(admin.get(query + "&pageSize=3&page=" + std::to_string(page)));
        for (const auto& item : answer.at("items")) paged.push_back(item.at("id"));
      }
      json ids = json::array();
      for (const auto& item : all) ids.push_back(item.at("id"));
      EXPECT_EQ(paged, ids);
    }
  }
  // costPrice is a field of the answers but not a sortable column, shelf_state is no name the
  // service accepts, and in the last case only the direction is wrong.
  for (const auto* bad : {"sortBy=costPrice", "sortBy=shelf_state", "sortBy=number&sortOrder=up"}) {
    const auto result = admin.get(kAccounts + "?" + bad);
    expectError(result, 400, "VALIDATION_ERROR");
    const auto message = json::parse(result->body, nullptr, false).value("message", "");
    EXPECT_TRUE(message == "不支持按该字段排序" || message == "排序方向只能是 asc 或 desc")
        << bad << ": " << message;
  }
}

TEST_F(AccountsHttpTest, ActionsMoveStatusesAndRefuseWithoutRightOrState) {
  auto admin = signedIn("admin.a");
  const auto id = create(admin, form("login-1")).value("id", "");
  // The same reason goes with each action. Only the one that succeeds stores it, as problemReason.
  const auto action = [&](const std::string& name) {
    return admin.post(kAccounts + "/" + id + "/actions/" + name, {{"reason", "封号"}});
  };
  const auto problem = bodyOf(action("mark-problem"));
  EXPECT_EQ(problem.value("accountStatus", ""), "问题号");
  EXPECT_EQ(problem.value("problemReason", ""), "封号");
  EXPECT_EQ(problem.value("version", 0), 2);
  // The account already is a problem account, so marking it again conflicts with its state. An
  // action that does not exist gives 404 instead.
  expectError(action("mark-problem"), 409, "INVALID_STATE");
  expectError(action("sell-everything"), 404);
  // The plain status filter takes a health state as well as a sale status.
  EXPECT_EQ(bodyOf(admin.get(kAccounts + "?status=%E9%97%AE%E9%A2%98%E5%8F%B7")).value("total", -1),
            1);  // 问题号
  auto clerk = signedIn("clerk.a");
  // The clerk holds no right to this action, so he is refused with 403 before anything changes.
  expectError(clerk.post(kAccounts + "/" + id + "/actions/restore", json::object()), 403,
              "FORBIDDEN");
}

TEST_F(AccountsHttpTest, BatchChangesCheckEachItemsVersionAndCreator) {
  auto admin = signedIn("admin.a");
  const auto first = create(admin, form("login-1", "100.00"));
  const auto second = create(admin, form("login-2", "200.00"));
  auto clerk = signedIn("clerk.a");
  const auto own = create(clerk, form("login-3", "50.00"));
  // One item for each outcome: a matching version, a stale one, an account that somebody else
  // created, and an id that does not exist.
  const auto items = json::array({{{"id", first.value("id", "")}, {"version", 1}},
                                  {{"id", second.value("id", "")}, {"version", 5}},
                                  {{"id", own.value("id", "")}, {"version", 1}},
                                  {{"id", "missing"}, {"version", 1}}});
  // The call as a whole answers 200 even though two of its four items fail. Each item stands
  // alone, so a stale one does not undo the others.
  const auto answer = bodyOf(
      admin.patch(kAccounts + "/batch",
                  {{"items", items}, {"priceChange", {{"mode", "percent"}, {"value", "10"}}}}));
  // The results come back in the order of the request, which is what lets them be matched by
  // position.
  const auto& results = answer.at("items");
  ASSERT_EQ(results.size(), 4u);
  EXPECT_TRUE(results.at(0).value("success", false));
  EXPECT_EQ(results.at(0).value("number", ""), first.value("number", ""));
  EXPECT_FALSE(results.at(1).value("success", true));
  EXPECT_EQ(results.at(1).value("reason", ""), "账号已被他人修改，请刷新后重试");
  EXPECT_TRUE(results.at(2).value("success", false)) << "an administrator edits every account";
  EXPECT_FALSE(results.at(3).value("success", true));
  const auto detail = [&](const json& account) {
    return bodyOf(admin.get(kAccounts + "/" + account.value("id", ""))).at("account");
  };
  // Ten percent on 100.00 gives 110.00 and raises the version to 2. The second account was refused
  // and so keeps both its price and its version.
  EXPECT_EQ(detail(first).value("sellingPrice", ""), "110.00");
  EXPECT_EQ(detail(first).value("version", 0), 2);
  EXPECT_EQ(detail(second).value("sellingPrice", ""), "200.00");
  // An employee changes only the accounts he created.
  const auto clerkAnswer =
      bodyOf(clerk.patch(kAccounts + "/batch",
                         {{"items", json::array({{{"id", first.value("id", "")}, {"version", 2}},
                                                 {{"id", own.value("id", "")}, {"version", 2}}})},
                          {"tagIds", {"vip"}},
                          {"tagMode", "add"}}));
  // The version sent is the current one, so only the creator can be the reason for this refusal.
  EXPECT_FALSE(clerkAnswer.at("items").at(0).value("success", true));
  // The clerk's account stands at version 2 because the admin's price change above has already
  // counted one up.
  EXPECT_TRUE(clerkAnswer.at("items").at(1).value("success", false));
  EXPECT_EQ(bodyOf(admin.get(kAccounts + "?tagId=vip")).value("total", -1), 1);
}

TEST_F(AccountsHttpTest, AttributeDesignIsTheOperatorsAndKeepsItsRules) {
  designer("designer");
  auto operatorBrowser = signedIn("designer");
  const std::string base = "/api/v1/games/" + gameX_ + "/attribute-";
  const auto group =
      bodyOf(operatorBrowser.post(base + "groups", {{"name", "基础"}, {"sortOrder", 5}}), 201);
  // No value type is sent. The service derives it from the control type, and a select becomes an
  // option.
  const auto select =
      bodyOf(operatorBrowser.post(base + "definitions", {{"code", "rank"},
                                                         {"label", "段位"},
                                                         {"groupId", group.value("id", "")},
                                                         {"controlType", "select"},
                                                         {"sortOrder", 1},
                                                         {"filterable", true}}),
             201);
  EXPECT_EQ(select.value("valueType", ""), "option");
  const auto option =
      bodyOf(operatorBrowser.post(
                 base + "options",
                 {{"attributeId", select.value("id", "")}, {"code", "gold"}, {"label", "黄金"}}),
             201);
  struct Refusal {
    std::string resource;
    json body;
    int status;
  };
  // RANK clashes with the existing rank, so codes are compared without regard to case. The other
  // refusals are a code that begins with an underscore, a public image, a minimum above the
  // maximum, an unknown control type, and an option for a text attribute, which has no options.
  const std::vector<Refusal> refusals = {
      {"definitions", {{"code", "RANK"}, {"label", "重复"}, {"controlType", "text"}}, 409},
      {"definitions", {{"code", "_bad"}, {"label", "坏编码"}, {"controlType", "text"}}, 400},
      {"definitions",
       {{"code", "pic"}, {"label", "图"}, {"controlType", "image"}, {"isPublic", true}},
       400},
      {"definitions",
       {{"code", "n"},
        {"label", "数"},
        {"controlType", "number"},
        {"rules", {{"min", 5}, {"max", 1}}}},
       400},
      {"definitions", {{"code", "x"}, {"label", "未知"}, {"controlType", "slider"}}, 400},
      {"options", {{"attributeId", "DX"}, {"code", "a"}, {"label", "文本的选项"}}, 400},
  };
  for (const auto& refusal : refusals) {
    expectError(operatorBrowser.post(base + refusal.resource, refusal.body), refusal.status);
  }
  // The code of a definition is fixed once it exists, so even its designer cannot rename it.
  expectError(
      operatorBrowser.patch(base + "definitions/" + select.value("id", ""), {{"code", "other"}}),
      400);

  auto admin = signedIn("admin.a");
  // An administrator of a tenant has no right to the design, but reads the resulting form in the
  // next step.
  expectError(admin.post(base + "groups", {{"name", "租户的"}}), 403);
  const auto formAnswer = bodyOf(admin.get(base + "form"));
  // DX from the fixture and the new rank make two, so none of the refused definitions was stored.
  ASSERT_EQ(formAnswer.at("definitions").size(), 2u);
  EXPECT_EQ(formAnswer.at("definitions").at(0).value("code", ""), "DX") << "sortOrder 0 first";
  EXPECT_EQ(formAnswer.at("options").at(0).value("label", ""), "黄金");
  EXPECT_TRUE(formAnswer.contains("fieldSettings"));

  // A chosen option and its definition stay while accounts use them.
  auto body = form("login-1");
  // Values are keyed by the id of the definition, and a select holds the id of the option, not its
  // code or label.
  body["gameAttributes"] = {{select.value("id", ""), option.value("id", "")}};
  create(admin, body);
  EXPECT_EQ(bodyOf(admin.get(kAccounts + "?attribute." + select.value("id", "") + "=" +
                             option.value("id", "")))
                .value("total", -1),
            1);
  // Deleting either would leave the account pointing at something that no longer exists, so both
  // are refused while the value is in use.
  expectError(operatorBrowser.del(base + "options/" + option.value("id", "")), 409);
  expectError(operatorBrowser.del(base + "definitions/" + select.value("id", "")), 409);

  auto connection = app_->database().connect();
  // The lock is written straight to the database and applies from the next call, without a
  // restart. It stops even the designer, who could add a group at the start of the test.
  store::PlatformSettingsStore(*connection)
      .set(store::PlatformSettingsStore::kCatalogLocked, true, testing::appNow(*app_));
  expectError(operatorBrowser.post(base + "groups", {{"name", "锁定时"}}), 403);
}

TEST_F(AccountsHttpTest, LoginIsShownOnlyToThoseWhoMaySeeIt) {
  // These two users complete the table: one with neither the credentials right nor an account of
  // his own, and one who holds that right.
  member(tenantA_, user("ware.a"), false, {"warehouse"});
  member(tenantA_, user("cred.a"), false, {"credentials"});
  auto admin = signedIn("admin.a");
  auto clerk = signedIn("clerk.a");
  const auto adminsId = create(admin, form("admins-login")).value("id", "");
  const auto clerksId = create(clerk, form("clerks-login")).value("id", "");
  struct Case {
    std::string username;
    bool seesAdmins;  // the administrator's account
    bool seesClerks;  // the clerk's own account
  };
  const std::vector<Case> cases = {
      {"admin.a", true, true},   // administrator who may edit
      {"clerk.a", false, true},  // creator who may edit, without the credentials right
      {"ware.a", false, false},  // neither
      {"cred.a", true, true},    // holds `account.credentials`
  };
  for (const auto& c : cases) {
    auto browser = signedIn(c.username);
    // Checks the three places where a login could come out: the detail, the search and the rows of
    // the list.
    const auto shown = [&](const std::string& id, const std::string& login, bool visible) {
      // A hidden login is masked, not left out, so the field is present for each reader.
      const auto expected = visible ? login : "***";
      const auto detail = bodyOf(browser.get(kAccounts + "/" + id)).at("account");
      EXPECT_EQ(detail.value("loginAccount", ""), expected) << c.username << " detail " << login;
      // The search must not find a login that the reader cannot see. Otherwise he could guess
      // logins and learn from the total whether he was right.
      const auto found = bodyOf(browser.get(kAccounts + "?q=" + login));
      EXPECT_EQ(found.value("total", -1), visible ? 1 : 0) << c.username << " search " << login;
      const auto list = bodyOf(browser.get(kAccounts + "?sortBy=number"));
      int rows = 0;
      for (const auto& row : list.at("items")) {
        if (row.value("id", "") != id) continue;
        EXPECT_EQ(row.value("loginAccount", ""), expected) << c.username << " row " << login;
        ++rows;
      }
      // Without this count the loop would pass silently if the account were missing from the list.
      EXPECT_EQ(rows, 1);
    };
    shown(adminsId, "admins-login", c.seesAdmins);
    shown(clerksId, "clerks-login", c.seesClerks);
  }
}

TEST_F(AccountsHttpTest, CostIsLeftOutOfEveryAnswerWithoutTheRight) {
  auto clerk = signedIn("clerk.a");
  const auto created = create(clerk, form("login-1"));
  EXPECT_FALSE(created.contains("costPrice")) << "create answer";
  const auto id = created.value("id", "");
  const auto path = kAccounts + "/" + id;
  // This edit brings the account to version 2, the cost change to 3 and the action to 4, which is
  // the version that the batch below has to name.
  const auto updated = bodyOf(clerk.patchSealed(path, {{"sellingPrice", "120"}}));
  EXPECT_FALSE(updated.contains("costPrice")) << "update answer";
  auto admin = signedIn("admin.a");
  bodyOf(admin.patchSealed(path, {{"costPrice", "90.00"}}));
  const auto acted = bodyOf(admin.post(path + "/actions/mark-problem", {{"reason", "异常"}}));
  // The admin gets the cost in the answer to an action, so the clerk's answers lack it because of
  // his right and not because actions leave it out.
  EXPECT_EQ(acted.value("costPrice", ""), "90.00");
  const auto batch =
      clerk.patch(kAccounts + "/batch", {{"items", json::array({{{"id", id}, {"version", 4}}})},
                                         {"priceChange", {{"mode", "add"}, {"value", "5"}}}});
  ASSERT_TRUE(batch);
  EXPECT_TRUE(json::parse(batch->body).at("items").at(0).value("success", false)) << batch->body;
  // The body is searched as text for the cost. The new price is 120 + 5 = 125.00, so it cannot
  // match by accident.
  EXPECT_EQ(batch->body.find("90.00"), std::string::npos) << batch->body;
  const auto sources = clerk.get(path + "/data-sources");
  ASSERT_TRUE(sources);
  EXPECT_EQ(sources->body.find("90.00"), std::string::npos) << sources->body;
  // The label of the cost field must be missing too, since a named field without a value would
  // still say that something is being withheld.
  EXPECT_EQ(sources->body.find("回收价"), std::string::npos) << sources->body;
  // For the admin the same call lists the cost first, entered by hand.
  const auto own = bodyOf(admin.get(path + "/data-sources"));
  EXPECT_EQ(own.at("fields").at(0).value("value", ""), "90.00");
  EXPECT_EQ(own.at("fields").at(0).value("source", ""), "manual");
}

TEST_F(AccountsHttpTest, ChangeHistoryRecordsEveryWriteWithoutPasswords) {
  auto admin = signedIn("admin.a");
  const auto id = create(admin, form("login-1")).value("id", "");
  const auto path = kAccounts + "/" + id;
  // Changes three things in one request, which must appear as three separate entries in the
  // history, each with its own value before and after.
  bodyOf(admin.patchSealed(path, {{"notes", "新备注"},
                                  {"password", "Another-Secret-99"},
                                  {"gameAttributes", {{"DX", "钻石"}}}}));
  bodyOf(admin.post(path + "/actions/mark-problem", {{"reason", "封号"}}));
  // Version 3 is right here: creation gave 1, the edit 2 and the action 3. A stale item would
  // leave no price change to find.
  bodyOf(admin.patch(kAccounts + "/batch", {{"items", json::array({{{"id", id}, {"version", 3}}})},
                                            {"priceChange", {{"mode", "set"}, {"value", "150"}}}}));
  const auto result = admin.get(path + "/data-sources");
  ASSERT_TRUE(result);
  // Both the first and the replaced password are looked for, in the whole answer and not just in
  // the password entry.
  for (const auto* secret : {kGamePassword, "Another-Secret-99"}) {
    EXPECT_EQ(result->body.find(secret), std::string::npos);
  }
  const auto answer = json::parse(result->body);
  EXPECT_EQ(answer.at("entry").value("source", ""), "manual");
  EXPECT_EQ(answer.at("entry").value("createdBy", ""), "admin.a");
  std::map<std::string, json> byField;
  // Each field in the table below is changed once after the account was created, so one entry per
  // field name is enough.
  for (const auto& change : answer.at("changes")) byField[change.value("field", "")] = change;
  // The password entry says only that it was updated and shows nothing as its earlier value. The
  // last column tells the way of the change: an edit by hand, an action or a batch.
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> expected = {
      {"账号备注", "", "新备注", "manual"},
      {"游戏密码", "", "已更新", "manual"},
      {"段位", "", "钻石", "manual"},
      {"账号状态", "正常", "问题号", "action"},
      {"报价", "100.00", "150.00", "batch"}};
  for (const auto& [field, before, after, source] : expected) {
    // Stops the test before the lookups below, because operator[] would quietly add a null entry
    // for a missing field.
    ASSERT_TRUE(byField.count(field)) << field << " in " << answer.at("changes").dump();
    EXPECT_EQ(byField[field].value("before", "?"), before) << field;
    EXPECT_EQ(byField[field].value("after", ""), after) << field;
    EXPECT_EQ(byField[field].value("source", ""), source) << field;
    EXPECT_EQ(byField[field].value("operator", ""), "admin.a") << field;
  }
  EXPECT_EQ(byField["账号状态"].value("reason", ""), "封号");
  EXPECT_EQ(answer.at("changes").at(0).value("field", ""), "报价") << "newest first";
}

TEST_F(AccountsHttpTest, IntakeCheckFindsTheLiveAccountAndEarlierOnes) {
  auto admin = signedIn("admin.a");
  const auto first = create(admin, form("same-login"));
  // Voiding frees the login, so the second account with the same game and login is accepted in the
  // next step.
  bodyOf(admin.post(kAccounts + "/" + first.value("id", "") + "/actions/void", json::object()));
  const auto second = create(admin, form("same-login"));
  // The same login in another game is no duplicate, and it must not turn up in the check for the
  // first game either.
  auto otherGame = form("same-login");
  otherGame["gameId"] = gameY_;
  create(admin, otherGame);
  const auto check = [&](const std::string& login) {
    return bodyOf(
        admin.get(kAccounts + "/intake-check?gameId=" + gameX_ + "&loginAccount=" + login));
  };
  const auto found = check("%20same-login%20");  // trimmed
  // Only the number and the status of the live account are given. The voided one is found in the
  // history and keeps its sale status beside 作废号.
  EXPECT_EQ(found.at("active"),
            json({{"number", second.value("number", "")}, {"status", "待上架"}}));
  ASSERT_EQ(found.at("history").size(), 1u);
  EXPECT_EQ(found.at("history").at(0), json({{"id", first.value("id", "")},
                                             {"number", first.value("number", "")},
                                             {"status", "待上架"},
                                             {"accountStatus", "作废号"}}));
  EXPECT_TRUE(check("other").at("active").is_null());
  // A second live account of the same game and login is refused, on create and on update.
  const auto duplicate = admin.postSealed(kAccounts, form("same-login"));
  expectError(duplicate, 409, "DUPLICATE_ACCOUNT");
  // The message names the number and the status of the account in the way, so the user can look it
  // up.
  EXPECT_NE(duplicate->body.find("编码 " + second.value("number", "") + "（待上架）"),
            std::string::npos);
  const auto other = create(admin, form("other"));
  // Changing the login of an existing account must meet the same rule as creating one, or an edit
  // would be a way around it.
  expectError(
      admin.patchSealed(kAccounts + "/" + other.value("id", ""), {{"loginAccount", "same-login"}}),
      409, "DUPLICATE_ACCOUNT");
  // The check tells whether a login is held, so a role without the right to take in accounts is
  // refused.
  member(tenantA_, user("ware.a"), false, {"warehouse"});
  auto warehouse = signedIn("ware.a");
  expectError(warehouse.get(kAccounts + "/intake-check?gameId=" + gameX_ + "&loginAccount=x"), 403,
              "FORBIDDEN");
}

TEST_F(AccountsHttpTest, PublicProductShowsPublicAttributesAsText) {
  auto connection = app_->database().connect();
  store::AttributeStore designs(*connection);
  // Counts up with each definition, so the order in which they are made below is the order
  // expected in the product.
  std::int64_t order = 1;
  const auto define = [&](const std::string& code, const std::string& kind, bool isPublic,
                          const std::string& unit = "", bool enabled = true) {
    attributes::AttributeDefinition definition;
    definition.id = "def-" + code;
    definition.gameId = gameX_;
    definition.code = code;
    definition.label = code + "标签";
    definition.controlType = kind;
    // The value type follows from the control kind. The result is dereferenced without a check, so
    // `kind` must be one that the service knows.
    definition.valueType = std::string(*attributes::valueTypeOf(kind));
    definition.unit = unit;
    definition.isPublic = isPublic;
    definition.enabled = enabled;
    definition.sortOrder = order++;
    designs.insertDefinition(definition);
    return definition.id;
  };
  const auto option = [&](const std::string& attributeId, const std::string& id,
                          const std::string& label) {
    // The id serves as the code of the option as well, which keeps the values in the request
    // short.
    designs.insertOption({id, gameX_, attributeId, id, label, "", true, 0});
  };
  const auto rank = define("rank", "select", true);
  option(rank, "gold", "黄金");
  const auto skins = define("skins", "checkbox_group", true);
  option(skins, "s1", "皮肤一");
  option(skins, "s2", "皮肤二");
  const auto none = define("none", "multi_select", true);
  const auto level = define("level", "number", true, "级");
  const auto vip = define("vip", "switch", true);
  // From here on come the definitions that must not appear: one that is not public, one that is
  // disabled, one that holds pictures, and one that is never given a value.
  const auto hidden = define("hidden", "text", false);
  const auto off = define("off", "text", true, "", false);
  const auto pictures = define("pictures", "image", true);
  const auto unset = define("unset", "text", true);
  auto admin = signedIn("admin.a");
  auto body = form("login-1");
  body["productTitle"] = "标题";
  body["productDescription"] = "描述";
  // The attributes that must stay hidden are given values too, apart from `unset`, so their
  // absence cannot be explained by a missing value.
  body["gameAttributes"] = {{rank, "gold"},  {skins, {"s1", "s2"}}, {none, json::array()},
                            {level, 30},     {vip, false},          {hidden, "内部"},
                            {off, "停用的"}, {pictures, {"p1"}}};
  const auto id = create(admin, body).value("id", "");
  const auto product = bodyOf(admin.get(kAccounts + "/" + id + "/public-product"));
  EXPECT_EQ(product.value("productTitle", ""), "标题");
  EXPECT_EQ(product.value("productDescription", ""), "描述");
  // The picture attribute does not count as a screenshot, although it has a value.
  EXPECT_EQ(product.at("screenshots"), json::array());
  // Shows how values become text: options by their labels, several joined with 、, an empty choice
  // as 无选项, a number as plain text with its unit beside it, and false as 否. A switch that is off
  // is thus shown, while an attribute without a value is left out.
  EXPECT_EQ(product.at("attributes"),
            json::array({{{"label", "rank标签"}, {"displayValue", "黄金"}, {"unit", ""}},
                         {{"label", "skins标签"}, {"displayValue", "皮肤一、皮肤二"}, {"unit", ""}},
                         {{"label", "none标签"}, {"displayValue", "无选项"}, {"unit", ""}},
                         {{"label", "level标签"}, {"displayValue", "30"}, {"unit", "级"}},
                         {{"label", "vip标签"}, {"displayValue", "否"}, {"unit", ""}}}));
  (void)unset;
}

TEST_F(AccountsHttpTest, AttributeValuesMustFitTheirDefinitions) {
  auto connection = app_->database().connect();
  store::AttributeStore designs(*connection);
  // Writes the definitions straight into the store, so the rules in force are exactly those given
  // here.
  const auto define = [&](const std::string& id, const std::string& kind, json rules) {
    attributes::AttributeDefinition definition;
    definition.id = id;
    definition.gameId = gameX_;
    definition.code = id;
    definition.label = id + "标签";
    definition.controlType = kind;
    definition.valueType = std::string(*attributes::valueTypeOf(kind));
    definition.rules = std::move(rules);
    designs.insertDefinition(definition);
  };
  define("level", "number", {{"min", 1}, {"max", 100}, {"integer", true}});
  // The limit counts characters and not bytes: 四个汉字 takes twelve bytes in UTF-8 but only four
  // characters, and is accepted. Five characters are refused.
  define("name", "text", {{"maxLength", 4}});
  define("rank", "select", json::object());
  define("skins", "checkbox_group", json::object());
  define("vip", "switch", json::object());
  define("since", "datetime", json::object());
  designs.insertOption({"gold", gameX_, "rank", "gold", "黄金", "", true, 0});
  designs.insertOption({"s1", gameX_, "skins", "s1", "皮肤一", "", true, 0});
  struct Case {
    json values;
    std::string refusal;  // "" = accepted
  };
  // The upper bound of level is included, so 100 passes while 0 is below the minimum. A number
  // sent as text is refused and not converted. An option must belong to the attribute itself: s1
  // exists, but for skins, so rank refuses it. The message names the attribute by its label.
  const Case cases[] = {
      {{{"level", 100}, {"name", "四个汉字"}, {"rank", "gold"}, {"vip", true}}, ""},
      {{{"level", 0}}, "属性「level标签」须在 1 ~ 100 之间"},
      {{{"level", 7.5}}, "属性「level标签」须为整数"},
      {{{"level", "7"}}, "属性「level标签」须为数字"},
      {{{"name", "五个汉字啊"}}, "属性「name标签」最多 4 个字"},
      {{{"name", json::array({"x"})}}, "属性「name标签」须为文本"},
      {{{"rank", "s1"}}, "属性「rank标签」不是该属性的选项"},  // another attribute's
      {{{"skins", {"s1", "s1"}}}, ""},
      {{{"skins", {"s1", "gold"}}}, "属性「skins标签」含有不是该属性的选项"},
      {{{"vip", "yes"}}, "属性「vip标签」须为是或否"},
      {{{"since", "2024-99-99"}}, "属性「since标签」不是有效的日期时间"},
      {{{"since", "2026-11-25T14:30:00+08:00"}}, ""},
      {{{"name", json::array({json::array({json::array()})})}}, "属性「name标签」须为文本"},
  };
  auto admin = signedIn("admin.a");
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets a login of its own, so that an accepted account does not make the next one a
    // duplicate.
    auto body = form("attribute-" + std::to_string(n++));
    body["gameAttributes"] = c.values;
    const auto result = admin.postSealed(kAccounts, body);
    if (c.refusal.empty()) {
      // Compares the number of attributes, so a value that was silently dropped would show. The
      // values inside a multiple choice are not compared here, which is why the repeated option is
      // checked separately below.
      EXPECT_EQ(bodyOf(result, 201).at("gameAttributes").size(), c.values.size()) << c.values;
    } else {
      expectError(result, 400, "VALIDATION_ERROR");
      EXPECT_EQ(json::parse(result->body).value("message", ""), c.refusal) << c.values;
    }
  }
  // A repeated option is stored once.
  auto body = form("attribute-skins");
  body["gameAttributes"] = {{"skins", {"s1", "s1"}}};
  EXPECT_EQ(create(admin, body).at("gameAttributes").at("skins"), json({"s1"}));
}

TEST_F(AccountsHttpTest, RunningFiguresMatchTheFiguresCountedOverTheRows) {
  auto admin = signedIn("admin.a");
  auto clerk = signedIn("clerk.a");
  std::vector<std::string> ids;
  // Spreads the six accounts over both creators and both games. Numbers 0 and 3 have no cost, the
  // even ones are the clerk's and belong to game Y, and the prices run from 100 to 150.
  for (int n = 0; n < 6; ++n) {
    auto body = form("login-" + std::to_string(n), std::to_string(100 + n * 10));
    if (n % 3 == 0) body["costPrice"] = "";
    if (n % 2 == 0) body["gameId"] = gameY_;
    ids.push_back(create(n % 2 ? admin : clerk, body).value("id", ""));
  }
  // Each of the following writes changes the figures in another way: leaving the stock, changing
  // the health state, adding a cost while moving to another game, and setting a new price.
  bodyOf(admin.post(kAccounts + "/" + ids[1] + "/actions/void", json::object()));
  bodyOf(admin.post(kAccounts + "/" + ids[2] + "/actions/mark-problem", json::object()));
  bodyOf(admin.patchSealed(kAccounts + "/" + ids[3], {{"costPrice", "55.55"}, {"gameId", gameY_}}));
  bodyOf(
      admin.patch(kAccounts + "/batch", {{"items", json::array({{{"id", ids[4]}, {"version", 1}}})},
                                         {"priceChange", {{"mode", "set"}, {"value", "999"}}}}));
  // A stale batch item changes nothing.
  bodyOf(
      admin.patch(kAccounts + "/batch", {{"items", json::array({{{"id", ids[5]}, {"version", 9}}})},
                                         {"priceChange", {{"mode", "set"}, {"value", "1"}}}}));
  // Picks out only the figures, because the rows themselves do not depend on how the totals were
  // reached.
  const auto figures = [](const json& answer) {
    return json({{"total", answer.at("total")},
                 {"totalCost", answer.at("totalCost")},
                 {"totalSellingPrice", answer.at("totalSellingPrice")},
                 {"stats", answer.at("stats")}});
  };
  // `createdFrom` is answered from the rows; the same list without it from the running figures.
  const std::string rows = "createdFrom=2000-01-01";
  // Covers the whole list, one game, a mix of a sale status with a health state (待上架 and 问题号), and
  // void accounts (作废号) of one game. After the move, game Y holds accounts 0, 2, 3 and 4.
  const std::vector<std::string> queries = {
      "", "gameId=" + gameY_, "statuses=%E5%BE%85%E4%B8%8A%E6%9E%B6,%E9%97%AE%E9%A2%98%E5%8F%B7",
      "gameId=" + gameX_ + "&accountStatus=%E4%BD%9C%E5%BA%9F%E5%8F%B7"};
  for (const auto& query : queries) {
    const auto fast = bodyOf(admin.get(kAccounts + "?" + query));
    // The added date lies before all the accounts, so it excludes none and changes only the way
    // the figures are reached.
    const auto counted = bodyOf(admin.get(kAccounts + "?" + query + "&" + rows));
    EXPECT_EQ(figures(fast), figures(counted)) << query;
  }
  // The total still includes the voided account, since voiding keeps the row in the list.
  EXPECT_EQ(bodyOf(admin.get(kAccounts)).value("total", -1), 6);
}

// Random creates, edits, actions and batch changes, amounts near and beyond the bound
// included: after every step the running figures equal the figures counted over the rows, and
// every stored amount stays within the bound.
TEST_F(AccountsHttpTest, RunningFiguresStayEqualToTheRowsUnderRandomWrites) {
  auto admin = signedIn("admin.a");
  // The seed is fixed, and the generator's sequence is defined by the standard, so a failing step
  // can be repeated.
  std::mt19937 random(20261216);
  const auto pick = [&](auto&& list) { return list[random() % std::size(list)]; };
  // 99999999.99 is the largest amount allowed. It is included so that sums over several accounts
  // grow large as well.
  const std::string amounts[] = {"0", "0.01", "12.34", "999", "99999999.99", "50000000"};
  // The first is one cent above the bound, the second is the largest signed 64-bit number when
  // read as cents, and the third is written with an exponent. All three have to be refused,
  // neither wrapped around nor cut short.
  const std::string tooLarge[] = {"100000000.00", "92233720368547758.07", "1e20"};
  const std::string actions[] = {"mark-problem", "restore", "void", "void-restore"};
  const auto figures = [](const json& answer) {
    return json({{"total", answer.at("total")},
                 {"totalCost", answer.at("totalCost")},
                 {"totalSellingPrice", answer.at("totalSellingPrice")},
                 {"stats", answer.at("stats")}});
  };
  const std::vector<std::string> queries = {"", "gameId=" + gameX_, "gameId=" + gameY_};
  std::vector<std::string> ids;
  for (int step = 0; step < 90; ++step) {
    // The first step has to be a create, since there is nothing yet to change. After that, two of
    // the five numbers lead to a batch change, because 3 and 4 both fall into the last branch.
    const int kind = ids.empty() ? 0 : static_cast<int>(random() % 5);
    const std::string id = ids.empty() ? "" : ids[random() % ids.size()];
    std::string what = "step " + std::to_string(step) + ": ";
    if (kind == 0) {
      auto body = form("random-" + std::to_string(step), pick(amounts));
      body["costPrice"] = pick(amounts);
      if (random() % 2) body["gameId"] = gameY_;
      if (random() % 4 == 0) {
        // Puts the excessive amount into either the cost or the price, so both fields are shown to
        // be checked.
        body[random() % 2 ? "costPrice" : "sellingPrice"] = pick(tooLarge);
        expectError(admin.postSealed(kAccounts, body), 400);
        what += "refused create";
      } else {
        ids.push_back(create(admin, body).value("id", ""));
        what += "create";
      }
    } else if (kind == 1) {
      const bool refused = random() % 4 == 0;
      // The game may change along with the price, so the figures of two games have to move
      // together. In a refused edit neither may change.
      json change = {{"sellingPrice", refused ? pick(tooLarge) : pick(amounts)},
                     {"gameId", random() % 2 ? gameX_ : gameY_}};
      const auto result = admin.patchSealed(kAccounts + "/" + id, change);
      ASSERT_TRUE(result);
      if (refused) {
        EXPECT_EQ(result->status, 400) << result->body;
      }
      what += "edit " + change.dump();
    } else if (kind == 2) {
      const auto action = pick(actions);
      const auto result = admin.post(kAccounts + "/" + id + "/actions/" + action, json::object());
      ASSERT_TRUE(result);
      // The action is picked without regard to the state of the account, so a refusal is normal
      // here. Only a failure of the service itself counts as an error.
      EXPECT_LT(result->status, 500) << result->body;
      what += action;
    } else {
      json items = json::array();
      for (const auto& each : ids) {
        // Takes about one account in three. The list may stay empty, and the service has to cope
        // with that too.
        if (random() % 3) continue;
        // Reads the current version just before the batch, so that items are not refused as stale
        // and the price change itself is put to the test.
        const auto account = bodyOf(admin.get(kAccounts + "/" + each)).at("account");
        items.push_back({{"id", each}, {"version", account.value("version", 0)}});
      }
      const std::string modes[] = {"set", "add", "percent"};
      // Together with the modes these reach both ends: adding 99999999.99 to a price above zero
      // goes beyond the bound, and subtracting can lead below zero.
      const std::string values[] = {"10", "-5.5", "99999999.99", "900", "-100"};
      const json change = {{"mode", pick(modes)}, {"value", pick(values)}};
      const auto result =
          admin.patch(kAccounts + "/batch", {{"items", items}, {"priceChange", change}});
      ASSERT_TRUE(result);
      EXPECT_LT(result->status, 500) << result->body;
      what += "batch " + change.dump();
    }
    for (const auto& query : queries) {
      const auto fast = bodyOf(admin.get(kAccounts + "?" + query));
      const auto counted = bodyOf(admin.get(kAccounts + "?" + query + "&createdFrom=2000-01-01"));
      // Stops at the first difference, so the message names the very write that caused it and not
      // a later one.
      ASSERT_EQ(figures(fast), figures(counted)) << what << " / " << query;
    }
  }
  // Nothing beyond the bound was stored, whatever the batch changes asked for.
  const auto all = bodyOf(admin.get(kAccounts + "?pageSize=100"));
  for (const auto& item : all.at("items")) {
    // An account whose price is not a text counts as 0 here, so the conversion below has something
    // to read.
    const auto price = item.value("sellingPrice", json()).is_string()
                           ? item.at("sellingPrice").get<std::string>()
                           : std::string("0");
    EXPECT_LE(std::stod(price), 99999999.99) << item.dump();
  }
  // One game asked for twice would be listed from both games and counted from one.
  expectError(admin.get(kAccounts + "?gameId=" + gameX_ + "&gameId=" + gameY_), 400,
              "VALIDATION_ERROR");
}

TEST_F(AccountsHttpTest, PlatformsAndAccountSettings) {
  auto admin = signedIn("admin.a");
  const auto platforms = bodyOf(admin.get("/api/v1/platforms"));
  EXPECT_EQ(platforms.value("total", -1), 2);
  EXPECT_EQ(platforms.at("items").at(0), json({{"id", "pangxie"},
                                               {"code", "pangxie"},
                                               {"name", "螃蟹"},
                                               {"iconUrl", ""},
                                               {"enabled", true},
                                               {"webUrl", "http://127.0.0.1:8788/pangxie/login"}}));
  EXPECT_EQ(platforms.at("items").at(1).value("name", ""), "盼之");
  create(admin, form("login-1"));
  // One account exists but is not listed anywhere, so a total of 0 shows that the filter was
  // applied and not ignored.
  for (const auto* filter : {"listingChannelId=panzhi", "codeChannel=pangxie&codes=ABC"}) {
    EXPECT_EQ(bodyOf(admin.get(kAccounts + "?" + filter)).value("total", -1), 0) << filter;
  }
  EXPECT_EQ(bodyOf(admin.get(kAccounts)).at("stats").at("online"), json::array());

  const std::string settings = "/api/v1/company/account-settings";
  // Nothing has been saved yet, so this is the default of seven days.
  EXPECT_EQ(bodyOf(admin.get(settings)), json({{"saleWaitReminderDays", 7}}));
  EXPECT_EQ(bodyOf(admin.put(settings, {{"saleWaitReminderDays", 30}})),
            json({{"saleWaitReminderDays", 30}}));
  // Takes the values just outside 1 to 365, then a number sent as text, a fraction and null. None
  // may be rounded or converted into a valid number.
  for (const auto& bad : {json(0), json(366), json("7"), json(7.5), json(nullptr)}) {
    const auto result = admin.put(settings, {{"saleWaitReminderDays", bad}});
    expectError(result, 400, "VALIDATION_ERROR");
    EXPECT_NE(result->body.find("1 到 365"), std::string::npos) << bad.dump();
  }
  auto clerk = signedIn("clerk.a");
  // The clerk may read the setting, and still finds 30, so the refused values above left it alone.
  EXPECT_EQ(bodyOf(clerk.get(settings)).value("saleWaitReminderDays", 0), 30);
  expectError(clerk.put(settings, {{"saleWaitReminderDays", 10}}), 403, "FORBIDDEN");
  auto adminB = signedIn("admin.b");
  // The other tenant still has the default, so the setting belongs to one tenant and not to the
  // whole service.
  EXPECT_EQ(bodyOf(adminB.get(settings)).value("saleWaitReminderDays", 0), 7);
}

TEST_F(AccountsHttpTest, IdempotencyRecordsOlderThanADayAreDroppedAndNotReplayed) {
  const store::IdempotencyScope old{tenantA_, "someone", "POST", kAccounts, "old-key"};
  {
    // Writes the old record directly and makes sure that it can be found. Its absence at the end
    // can then only come from the create in between.
    auto connection = app_->database().connect();
    store::IdempotencyStore(*connection)
        .save(old, {"hash", 201, "{}"}, "2020-01-01T00:00:00.000Z", "2019-12-31T00:00:00.000Z");
    EXPECT_TRUE(store::IdempotencyStore(*connection).find(old, ""));
  }
  auto admin = signedIn("admin.a");
  // The create carries a key of its own, so it saves a record too, and this is the write that
  // clears out the old one.
  admin.extraHeaders["Idempotency-Key"] = "fresh-key";
  create(admin, form("login-1"));
  auto connection = app_->database().connect();
  EXPECT_FALSE(store::IdempotencyStore(*connection).find(old, "")) << "pruned by the new write";
}

TEST(DemoAccountsTest, DemoInventoryCoversEveryStatusAndControlKind) {
  testing::DemoService service(kPassword);
  auto& demo = service.browser();
  ASSERT_EQ(demo.login("demo", kPassword)->status, 200);
  const auto get = [&](const std::string& path) { return service.get(path); };
  // One row is enough, because the total and the status figures cover the whole list and not the
  // page.
  const auto list = get(kAccounts + "?pageSize=1");
  EXPECT_EQ(list.value("total", -1), 300);
  for (const auto& entry : list.at("stats").at("statuses")) {
    EXPECT_GT(entry.value("count", 0), 0) << entry.dump();
  }
  std::set<std::string> kinds;
  const auto games = get("/api/v1/games");
  // The control kinds are gathered over all games, so no single game needs to use each of them.
  for (const auto& game : games.at("items")) {
    const auto form = get("/api/v1/games/" + game.value("id", "") + "/attribute-form");
    for (const auto& definition : form.at("definitions")) {
      kinds.insert(definition.value("controlType", ""));
    }
  }
  EXPECT_EQ(kinds.size(), 11u);
  // The demo user must be able to reveal a password, so the sealed passwords of the demo data have
  // to be readable by the running service.
  const auto id = list.at("items").at(0).value("id", "");
  const auto revealed = demo.post(kAccounts + "/" + id + "/credentials/reveal", json::object());
  ASSERT_TRUE(revealed);
  EXPECT_EQ(revealed->status, 200);

  EXPECT_EQ(get("/api/v1/platforms").value("total", -1), 2);
  int rebindGames = 0;
  for (const auto& game : games.at("items")) {
    EXPECT_TRUE(game.value("iconUrl", "").starts_with("data:image/png;base64,")) << game.dump();
    EXPECT_FALSE(game.at("accountTypes").empty());
    const auto& settings = game.at("fieldSettings");
    // Asks whether the key exists first, because operator[] on a constant JSON object must not be
    // used with a missing key.
    if (settings.contains("rebindAt") && settings["rebindAt"].value("visible", false)) {
      ++rebindGames;
    }
  }
  // Exactly one game shows the rebinding date, so the demo has games with and without this field.
  EXPECT_EQ(rebindGames, 1);
  std::set<std::string> types;
  const auto dictionary = get("/api/v1/dictionary-items");
  for (const auto& item : dictionary.at("items")) {
    types.insert(item.value("type", ""));
  }
  EXPECT_EQ(types.size(), 7u);
  // Every value of the recovery axes, both sides of the CD filter, notes, and accounts of two
  // creators.
  const std::vector<std::string> nonEmpty = {
      "recoveryStatus=%E5%9B%9E%E6%94%B6%E4%B8%AD",                 // 回收中
      "recoveryStatus=%E5%B7%B2%E9%80%80%E8%BF%98",                 // 已退还
      "recoveryStatus=%E5%B7%B2%E5%AE%8C%E6%88%90",                 // 已完成
      "recoverySettleStatus=%E9%83%A8%E5%88%86%E7%BB%93%E7%AE%97",  // 部分结算
      "recoverySettleStatus=%E8%B6%85%E9%A2%9D%E7%BB%93%E7%AE%97",  // 超额结算
      "recoverySettleStatus=%E5%B7%B2%E7%BB%93%E7%AE%97",           // 已结算
      "rebindCooldown=active",
      "tagId=newbie",
      "distributionTagId=clearance"};
  // The count alone matters, so one row per page keeps the answers small.
  for (const auto& query : nonEmpty) {
    EXPECT_GT(get(kAccounts + "?pageSize=1&" + query).value("total", 0), 0) << query;
  }
  int withNotes = 0;
  int rebindOver = 0;  // a rebinding whose CD has ended
  std::set<std::string> creators;
  const auto all = get(kAccounts + "?pageSize=300");
  for (const auto& row : all.at("items")) {
    if (!row.value("notes", "").empty()) ++withNotes;
    // Zero days left together with a date means that the waiting time is over. The default of -1
    // keeps a missing field from counting as ended.
    if (row.at("rebindAt").is_string() && row.value("rebindCooldownDays", -1) == 0) ++rebindOver;
    creators.insert(row.value("createdBy", ""));
  }
  EXPECT_GT(withNotes, 0);
  EXPECT_GT(rebindOver, 0);
  EXPECT_EQ(creators.size(), 2u);
}

// The demo inventory tells one story per account: the recovery order owes the cost price and
// has paid what its settle status says, every account on sale or sold has its sale, and a sold
// account's profit is its sale price less refunds and cost. A reader without the cost right
// sees neither the order's amounts nor the profit.
TEST(DemoAccountsTest, RecoveryOrdersAndSalesAgreeWithTheStatuses) {
  testing::DemoService service(kPassword);
  ASSERT_EQ(service.browser().login("demo", kPassword)->status, 200);
  // Amounts are compared as whole cents to avoid rounding. A null amount stays empty, which keeps
  // an unknown cost apart from a cost of zero.
  const auto cents = [](const json& money) -> std::optional<std::int64_t> {
    return money.is_string() ? parseMoney(money.get<std::string>()) : std::nullopt;
  };
  const auto all = service.get(kAccounts + "?pageSize=300");
  ASSERT_EQ(all.at("items").size(), 300u);
  std::map<std::string, int> settleStates;  // with payments made
  int sold = 0;
  int refunded = 0;
  for (const auto& row : all.at("items")) {
    SCOPED_TRACE(row.value("number", ""));
    const auto& order = row.at("recoveryOrder");
    ASSERT_TRUE(order.is_object());
    const auto cost = cents(row.at("costPrice"));
    const auto payable = cents(order.at("payableAmount"));
    // Both may be empty, and then they are equal as well: an account without a cost owes no known
    // amount.
    EXPECT_EQ(payable, cost);
    std::int64_t settled = 0;
    for (const auto& settlement : order.at("settlements")) {
      settled += cents(settlement.at("amount")).value_or(-1);
      EXPECT_FALSE(settlement.value("byName", "").empty());
    }
    // A missing amount becomes -1, which fails each of the checks on the settle status below and
    // so cannot pass as nothing paid.
    const auto paid = cents(order.at("paidAmount")).value_or(-1);
    EXPECT_EQ(paid, settled);
    const auto status = row.value("recoverySettleStatus", "");
    if (status == "待结算" || status.empty()) {
      EXPECT_EQ(paid, 0);
    } else {
      // The following comparisons read the amount owed, so it must exist once something has been
      // settled.
      ASSERT_TRUE(payable) << status << " without an amount owed";
      // Partly settled means strictly between the two ends. With 100.00 owed, 40.00 fits, but
      // neither 0.00 nor 100.00 does.
      if (status == "部分结算") {
        EXPECT_TRUE(paid > 0 && paid < *payable) << paid;
      } else if (status == "已结算") {
        EXPECT_EQ(paid, *payable);
      } else {
        EXPECT_EQ(status, "超额结算");
        EXPECT_GT(paid, *payable);
      }
      ++settleStates[status];
    }
    if (payable) {
      // Never below zero: with 100.00 owed and 120.00 paid, the open amount is 0.00 and not
      // -20.00.
      EXPECT_EQ(cents(order.at("unsettledAmount")), std::max<std::int64_t>(0, *payable - paid));
    }

    const auto saleStatus = row.value("status", "");
    const auto& sale = row.at("sale");
    // An account in after-sale has been sold as well, so it needs the same complete sale and is
    // counted with the sold ones.
    if (saleStatus == "已售出" || saleStatus == "售后中") {
      ++sold;
      ASSERT_TRUE(sale.is_object());
      const auto price = cents(sale.at("salePrice"));
      ASSERT_TRUE(price);
      EXPECT_FALSE(sale.value("orderNo", "").empty());
      EXPECT_FALSE(sale.value("channelName", "").empty());
      std::int64_t refunds = 0;
      for (const auto& refund : sale.at("refunds"))
        refunds += cents(refund.at("amount")).value_or(0);
      // The stated sum may be missing when there are no refunds, so it is then read as zero.
      EXPECT_EQ(cents(sale.at("refundedAmount")).value_or(0), refunds);
      if (refunds > 0) ++refunded;
      if (cost) {
        // For example, a price of 200.00 with 30.00 refunded and a cost of 120.00 leaves a profit
        // of 50.00. Without a cost the profit is unknown and must be null, not the full price.
        EXPECT_EQ(cents(sale.at("profit")), *price - refunds - *cost);
      } else {
        EXPECT_TRUE(sale.at("profit").is_null());
      }
    } else if (saleStatus == "出售中") {
      // A running sale already has its channel, but no price yet.
      ASSERT_TRUE(sale.is_object());
      EXPECT_FALSE(sale.value("channelName", "").empty());
      EXPECT_TRUE(sale.at("salePrice").is_null()) << "the buyer has not confirmed yet";
    } else {
      // An account that is neither sold nor being sold must not carry a sale left over from
      // somewhere else.
      EXPECT_TRUE(sale.is_null()) << saleStatus;
    }
  }
  EXPECT_EQ(settleStates.size(), 3u) << "partly, fully and over-settled orders";
  EXPECT_EQ(sold, 60);
  EXPECT_GT(refunded, 0);
  // The sale price filter finds the sold accounts by their sale.
  EXPECT_EQ(service.get(kAccounts + "?pageSize=1&minSalePrice=0").value("total", -1), sold);
  // A bound above the demo prices finds nothing, so the match in the query before it is not just
  // the filter being ignored.
  EXPECT_EQ(service.get(kAccounts + "?pageSize=1&minSalePrice=99999999").value("total", -1), 0);

  auto recovery = testing::signedInBrowser(service.port(), "demo.recovery", kPassword);
  const auto listed = recovery.get(kAccounts + "?pageSize=300");
  ASSERT_TRUE(listed && listed->status == 200);
  // The text profit is searched with its quotation marks, because the figures have a field
  // profitCovered that would otherwise match.
  for (const auto* hidden : {"payableAmount", "paidAmount", "\"profit\"", "costPrice"}) {
    EXPECT_EQ(listed->body.find(hidden), std::string::npos) << hidden;
  }
  // The sale price is not a secret from this reader, which shows that single fields were removed
  // and not the whole sale.
  EXPECT_NE(listed->body.find("salePrice"), std::string::npos);
}

TEST_F(AccountsHttpTest, EveryInventoryCallNeedsASession) {
  Browser anonymous(port_);
  // The ids and bodies are meaningless on purpose. A 401 instead of 404 or 400 shows that the
  // session is checked before the account is looked up or the content is read.
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"GET", kAccounts},
      {"GET", kAccounts + "/x"},
      {"GET", kAccounts + "/x/public-product"},
      {"GET", kAccounts + "/x/data-sources"},
      {"GET", kAccounts + "/intake-check?gameId=g&loginAccount=l"},
      {"POST", kAccounts + "/x/actions/void"},
      {"POST", kAccounts + "/x/credentials/reveal"},
      {"PATCH", kAccounts + "/batch"},
      {"GET", "/api/v1/platforms"},
      {"GET", "/api/v1/company/account-settings"},
      {"PUT", "/api/v1/company/account-settings"}};
  for (const auto& [method, path] : calls) {
    // Methods other than the three named here are sent as PUT, so a new kind of call in the table
    // needs a branch of its own.
    const auto result = method == "GET"     ? anonymous.get(path)
                        : method == "POST"  ? anonymous.post(path, json::object())
                        : method == "PATCH" ? anonymous.patch(path, json::object())
                                            : anonymous.put(path, json::object());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 401) << method << " " << path;
  }
}

}  // namespace
}  // namespace lx
