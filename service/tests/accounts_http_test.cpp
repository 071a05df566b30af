// The inventory of game accounts against the assembled service: sealed, idempotent creation and
// update, tenant isolation, cost stripping, the password reveal and its right, the attribute
// values of a changed game, list filters and figures.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <set>

#include "app/application.h"
#include "attributes/attribute_records.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "store/attribute_store.h"
#include "store/catalog_store.h"
#include "store/idempotency_store.h"
#include "store/membership_store.h"
#include "store/platform_settings_store.h"
#include "tenants/tenant_setup.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/seeding.h"
#include "tests/test_support.h"
#include "users/accounts.h"

namespace lx {
namespace {

using nlohmann::json;
using testing::Browser;
using testing::seedMember;
using testing::seedTenant;
using testing::seedUser;

// Drives the inventory API through signed-in browsers against a fresh application for each fixture
// test, and checks the JSON answers and, for password reveals, the records in the database. SetUp
// seeds the tenants, members and games, and the tests then create accounts by sealed posts and
// feed the returned ids and versions into later requests. Rights are tested by sending requests as
// an administrator, a clerk of the same tenant or the administrator of another one. The last test
// uses no fixture: it starts its own application in demo mode.
constexpr const char* kPassword = testing::kSeedPassword;
constexpr const char* kGamePassword = "Game-Pass-Plain-77";
const std::string kAccounts = "/api/v1/game-accounts";

class AccountsHttpTest : public ::testing::Test {
 protected:
  // The application must exist before anything is seeded, since the helpers reach the database
  // through app_. Binding comes first among the network steps because signedIn() connects to
  // port_.
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    app_ = std::make_unique<Application>(settings_, log_.log());
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
    tenantA_ = tenant("甲商行");
    tenantB_ = tenant("乙商行");
    member(tenantA_, user("admin.a"), true);
    clerkId_ = user("clerk.a");
    // The clerk is the member without the administrator flag. The tests expect him to create
    // accounts and edit his own, but not to see costs or reveal passwords.
    member(tenantA_, clerkId_, false, {"recovery"});
    member(tenantB_, user("admin.b"), true);
    gameX_ = game("GX", "甲游戏", "DX");
    // The second game has a different attribute id, DY instead of DX, so a test can tell whose
    // values survive when an account changes its game.
    gameY_ = game("GY", "乙游戏", "DY");
  }

  std::string tenant(const std::string& name) { return seedTenant(*app_, name); }

  std::string user(const std::string& username) { return seedUser(*app_, username); }

  void member(const std::string& tenantId, const std::string& userId, bool isAdmin,
              std::vector<std::string> roles = {}) {
    seedMember(*app_, tenantId, userId, isAdmin, std::move(roles));
  }

  // A game with the account type "T1" and one text attribute whose id is `definitionId`.
  std::string game(const std::string& code, const std::string& name,
                   const std::string& definitionId) {
    auto connection = app_->database().connect();
    lookups::Game game;
    game.id = newId();
    game.code = code;
    game.name = name;
    // The array holds a single object. Both games offer the same code T1, so an account type lost
    // on a change of game is not explained by the new game lacking it.
    game.accountTypes = json::array({{{"code", "T1"}, {"name", "官服"}, {"enabled", true}}});
    store::CatalogStore(*connection).insertGame(game, utcNow());
    attributes::AttributeDefinition definition;
    definition.id = definitionId;
    definition.gameId = game.id;
    // The id doubles as the code, so tests can write DX or DY directly in request bodies and in
    // attribute filters.
    definition.code = definitionId;
    definition.label = "段位";
    definition.controlType = "text";
    definition.valueType = "string";
    store::AttributeStore(*connection).insertDefinition(definition);
    return game.id;
  }

  // A platform user whose role designs attributes.
  void designer(const std::string& username) {
    const auto id = user(username);
    auto connection = app_->database().connect();
    store::MembershipStore memberships(*connection);
    const users::Role role{"role-designer",
                           std::nullopt,
                           "属性设计",
                           "",
                           true,
                           0,
                           {"platform.attributes.view", "platform.attributes.manage"}};
    // The role is stored before the membership, which refers to it by role.id.
    memberships.insertRole(role, utcNow());
    memberships.addPlatformMember(id, role.id, utcNow());
  }

  // A failed login is recorded with EXPECT, so the browser is still returned and the test goes on;
  // later requests may then fail as a consequence. The message copes with a missing answer.
  Browser signedIn(const std::string& username) {
    Browser browser(port_);
    const auto result = browser.login(username, kPassword);
    EXPECT_TRUE(result && result->status == 200) << (result ? result->body : "no answer");
    return browser;
  }

  // The fixed cost of 80.50 lies behind the totals the tests expect; two accounts cost 161.00
  // together. The login and the selling price are the only parts a caller chooses here, other
  // fields are changed in the returned JSON.
  json form(const std::string& login, const std::string& price = "100.00") const {
    return {{"gameId", gameX_},          {"accountType", "T1"},       {"loginAccount", login},
            {"password", kGamePassword}, {"costPrice", "80.50"},      {"sellingPrice", price},
            {"tagIds", json::array()},   {"realNameStatus", "可二次"}};
  }

  // Expects 201, also when an idempotent request is repeated, so a replay has to answer with the
  // status of the first creation.
  json create(Browser& browser, const json& body) {
    return bodyOf(browser.postSealed(kAccounts, body), 201);
  }

  // Without an answer it records a failure and returns null JSON instead of dereferencing the
  // result. A wrong status is recorded too, but the body is still parsed and returned.
  static json bodyOf(const httplib::Result& result, int status = 200) {
    EXPECT_TRUE(result);
    if (!result) return json();
    EXPECT_EQ(result->status, status) << result->body;
    return json::parse(result->body, nullptr, false);
  }

  // ASSERT_TRUE guards the dereferences below and needs a void function. Callers leave the code
  // empty where only the status matters.
  static void expectError(const httplib::Result& result, int status, const std::string& code = "") {
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, status) << result->body;
    if (!code.empty()) {
      EXPECT_EQ(json::parse(result->body, nullptr, false).value("code", ""), code);
    }
  }

  // The order matters on teardown: members die in reverse, so serving_ is gone before app_, and
  // app_ before the log and the temporary directory.
  testing::TempDir dir_;
  testing::CapturedLog log_;
  Settings settings_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
  std::string tenantA_;
  std::string tenantB_;
  std::string clerkId_;
  std::string gameX_;
  std::string gameY_;
};

// Follows one account from creation through the list and the detail to the reveal, the one answer
// here that may contain the plain password.
TEST_F(AccountsHttpTest, CreatedAccountStartsUnlistedAndNeverShowsThePassword) {
  auto admin = signedIn("admin.a");
  const auto created = create(admin, form("login-1"));
  EXPECT_EQ(created.value("status", ""), "待上架");
  EXPECT_EQ(created.value("accountStatus", ""), "正常");
  EXPECT_EQ(created.value("version", 0), 1);
  // Numbers are six digits with leading zeros, and this is the tenant's first account.
  EXPECT_EQ(created.value("number", ""), "000001");
  EXPECT_EQ(created.value("gameName", ""), "甲游戏");
  EXPECT_EQ(created.value("accountTypeName", ""), "官服");
  EXPECT_EQ(created.value("costPrice", ""), "80.50");
  EXPECT_TRUE(created.value("hasPassword", false));
  const auto id = created.value("id", "");
  // Searches the raw text of the list and the detail rather than known JSON fields, so the
  // password is caught under whatever key it might appear.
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
  auto connection = app_->database().connect();
  // The count is read from the database, which shows that the reveal above left exactly one
  // record.
  EXPECT_EQ(store::countCredentialReveals(*connection, tenantA_, id), 1);
}

TEST_F(AccountsHttpTest, IdempotentCreateKeepsOneAccountAcrossFailuresAndRetries) {
  auto admin = signedIn("admin.a");
  // The header goes out with each request of this browser until it is cleared, so the four posts
  // below share one key.
  admin.extraHeaders["Idempotency-Key"] = "7f0c6a52-0d3e-4c55-9a57-4b0f7a1d2c11";
  // A refused attempt leaves the key free for the corrected request.
  expectError(admin.postSealed(kAccounts, form("")), 400, "VALIDATION_ERROR");
  const auto first = create(admin, form("login-1"));
  // The same key with the same form answers with the first account's id instead of creating a
  // second one.
  const auto again = create(admin, form("login-1"));
  EXPECT_EQ(again.value("id", ""), first.value("id", ""));
  // The key is now bound to the form with login-1, so a different form under it is a conflict, not
  // a replay.
  expectError(admin.postSealed(kAccounts, form("login-2")), 409, "IDEMPOTENCY_KEY_REUSED");
  admin.extraHeaders.clear();
  // Four posts were sent: one invalid, one that created the account, one replay and one conflict.
  // Only one account may remain.
  EXPECT_EQ(bodyOf(admin.get(kAccounts)).value("total", -1), 1);
}

// Reading, updating and revealing all answer 404 rather than 403, so another tenant cannot learn
// from the status that the id exists.
TEST_F(AccountsHttpTest, AnotherTenantsAccountIsNotFound) {
  auto adminA = signedIn("admin.a");
  const auto id = create(adminA, form("login-1")).value("id", "");
  auto adminB = signedIn("admin.b");
  const auto path = kAccounts + "/" + id;
  expectError(adminB.get(path), 404, "NOT_FOUND");
  expectError(adminB.patchSealed(path, {{"notes", "改"}}), 404, "NOT_FOUND");
  expectError(adminB.post(path + "/credentials/reveal", json::object()), 404, "NOT_FOUND");
  EXPECT_EQ(bodyOf(adminB.get(kAccounts)).value("total", -1), 0);
}

// The same data is read with and without the cost right. Figures that would let the clerk work out
// the cost have to be absent along with the cost itself.
TEST_F(AccountsHttpTest, CostValuesAndFiltersAreLeftOutWithoutTheCostRight) {
  auto admin = signedIn("admin.a");
  const auto id = create(admin, form("login-1")).value("id", "");
  create(admin, form("login-2", "300.00"));
  // Both accounts cost 80.50, below the limit of 90, so a working filter finds none for the
  // administrator.
  const auto adminList = bodyOf(admin.get(kAccounts + "?minCost=90"));
  EXPECT_EQ(adminList.value("total", -1), 0);
  auto clerk = signedIn("clerk.a");
  // The clerk sends the same filter and gets both accounts. If it were applied, changing the limit
  // and watching the total would disclose the hidden costs.
  const auto list = bodyOf(clerk.get(kAccounts + "?minCost=90&sortBy=number"));
  EXPECT_EQ(list.value("total", -1), 2) << "cost filters are ignored";
  EXPECT_FALSE(list.contains("totalCost"));
  // Selling prices stay visible: 100.00 + 300.00 = 400.00.
  EXPECT_EQ(list.value("totalSellingPrice", ""), "400.00");
  // Next to the visible selling total, an expected profit would give away the cost by subtraction.
  EXPECT_FALSE(list.at("stats").contains("expectedProfit"));
  for (const auto& item : list.at("items")) EXPECT_FALSE(item.contains("costPrice"));
  const auto detail = bodyOf(clerk.get(kAccounts + "/" + id));
  EXPECT_FALSE(detail.at("account").contains("costPrice"));
  // 2 × 80.50 = 161.00, shown to the administrator only.
  EXPECT_EQ(bodyOf(admin.get(kAccounts)).value("totalCost", ""), "161.00");
}

// The clerk creates the account himself, so the refusal comes from the missing right and not from
// ownership. A refused reveal must not be counted as one.
TEST_F(AccountsHttpTest, RevealNeedsTheCredentialsRight) {
  auto clerk = signedIn("clerk.a");
  const auto id = create(clerk, form("login-1")).value("id", "");
  expectError(clerk.post(kAccounts + "/" + id + "/credentials/reveal", json::object()), 403,
              "FORBIDDEN");
  auto connection = app_->database().connect();
  EXPECT_EQ(store::countCredentialReveals(*connection, tenantA_, id), 0);
}

TEST_F(AccountsHttpTest, ChangingTheGameDropsTheOldGamesAttributes) {
  auto admin = signedIn("admin.a");
  auto body = form("login-1");
  // UNKNOWN is not an attribute of the game. It is dropped without an error, and only DX is kept.
  body["gameAttributes"] = {{"DX", "钻石"}, {"UNKNOWN", "x"}};
  const auto created = create(admin, body);
  EXPECT_EQ(created.at("gameAttributes"), json({{"DX", "钻石"}}));
  const auto path = kAccounts + "/" + created.value("id", "");
  // The request moves the account to the other game and brings a value for that game's attribute;
  // the old DX value is not mentioned and must still disappear.
  const auto moved =
      bodyOf(admin.patchSealed(path, {{"gameId", gameY_}, {"gameAttributes", {{"DY", "王者"}}}}));
  EXPECT_EQ(moved.at("gameAttributes"), json({{"DY", "王者"}}));
  // The account type is emptied with the change of game, even though the new game also has a T1.
  // The default "?" tells a missing field from an empty one.
  EXPECT_EQ(moved.value("accountType", "?"), "");
  EXPECT_EQ(moved.value("version", 0), 2);
  // The filter matches part of a text value: 王 finds 王者. The next line shows that the dropped DX
  // value can no longer be found either.
  EXPECT_EQ(bodyOf(admin.get(kAccounts + "?attribute.DY=王")).value("total", -1), 1);
  EXPECT_EQ(bodyOf(admin.get(kAccounts + "?attribute.DX=钻")).value("total", -1), 0);
}

TEST_F(AccountsHttpTest, UpdateChecksVersionAndOwnership) {
  auto admin = signedIn("admin.a");
  const auto path = kAccounts + "/" + create(admin, form("login-1")).value("id", "");
  auto clerk = signedIn("clerk.a");
  // The clerk belongs to the same tenant but did not create the account, so he gets 403, where
  // another tenant would get 404.
  expectError(clerk.patchSealed(path, {{"notes", "改"}}), 403, "FORBIDDEN");
  // The stored version is still 1, so 7 is a conflict. The next request sends no version and is
  // accepted without that check.
  expectError(admin.patchSealed(path, {{"notes", "改"}, {"version", 7}}), 409, "VERSION_CONFLICT");
  const auto updated = bodyOf(admin.patchSealed(path, {{"notes", "改"}, {"password", ""}}));
  EXPECT_EQ(updated.value("notes", ""), "改");
  EXPECT_TRUE(updated.value("hasPassword", false)) << "an empty password keeps the stored one";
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
  // The text %25 is an encoded percent sign: taken literally it matches nothing, as a wildcard it
  // would match all three. The price range includes its upper end, so 250 and 400 count. The value
  // none gives an empty list, while all gives the same three as no filter. The remaining zero rows
  // ask for a status, game or channel that none of these accounts has.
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
    // The default of -1 can never equal an expected total, so an answer without the field fails
    // even where 0 is expected.
    EXPECT_EQ(bodyOf(admin.get(kAccounts + c.query)).value("total", -1), c.total) << c.query;
  }
  // With two accounts a page, the second page of three holds one: the highest number, which is the
  // account created last. The total still counts all three.
  const auto page = bodyOf(admin.get(kAccounts + "?sortBy=number&sortOrder=asc&pageSize=2&page=2"));
  ASSERT_EQ(page.at("items").size(), 1u);
  EXPECT_EQ(page.at("items").at(0).value("loginAccount", ""), "gamma-3");
  EXPECT_EQ(page.value("total", -1), 3);
  const auto& statuses = page.at("stats").at("statuses");
  // Three accounts cannot fill seven entries, so statuses without any account are listed as well.
  ASSERT_EQ(statuses.size(), 7u);
  EXPECT_EQ(statuses.at(0), json({{"status", "待上架"}, {"count", 3}}));
  // Each of the three accounts has both a cost and a selling price, so all of them enter the
  // profit figure.
  EXPECT_EQ(page.at("stats").value("profitCovered", -1), 3);
  // An unsupported sort key is refused instead of falling back to a default order.
  expectError(admin.get(kAccounts + "?sortBy=password"), 400, "VALIDATION_ERROR");
}

TEST_F(AccountsHttpTest, ActionsMoveStatusesAndRefuseWithoutRightOrState) {
  auto admin = signedIn("admin.a");
  const auto id = create(admin, form("login-1")).value("id", "");
  // Each action is sent with the same reason, which the account must then show as its problem
  // reason.
  const auto action = [&](const std::string& name) {
    return admin.post(kAccounts + "/" + id + "/actions/" + name, {{"reason", "封号"}});
  };
  const auto problem = bodyOf(action("mark-problem"));
  EXPECT_EQ(problem.value("accountStatus", ""), "问题号");
  EXPECT_EQ(problem.value("problemReason", ""), "封号");
  EXPECT_EQ(problem.value("version", 0), 2);
  // The account is already 问题号, so marking it again is an invalid state. An unknown action name is
  // a 404 instead.
  expectError(action("mark-problem"), 409, "INVALID_STATE");
  expectError(action("sell-everything"), 404);
  EXPECT_EQ(bodyOf(admin.get(kAccounts + "?status=%E9%97%AE%E9%A2%98%E5%8F%B7")).value("total", -1),
            1);  // 问题号
  auto clerk = signedIn("clerk.a");
  expectError(clerk.post(kAccounts + "/" + id + "/actions/restore", json::object()), 403,
              "FORBIDDEN");
}

TEST_F(AccountsHttpTest, BatchChangesCheckEachItemsVersionAndCreator) {
  auto admin = signedIn("admin.a");
  const auto first = create(admin, form("login-1", "100.00"));
  const auto second = create(admin, form("login-2", "200.00"));
  auto clerk = signedIn("clerk.a");
  const auto own = create(clerk, form("login-3", "50.00"));
  // One item for each outcome: a matching version, a stale one (5 against the stored 1), an
  // account somebody else created, and an id that does not exist.
  const auto items = json::array({{{"id", first.value("id", "")}, {"version", 1}},
                                  {{"id", second.value("id", "")}, {"version", 5}},
                                  {{"id", own.value("id", "")}, {"version", 1}},
                                  {{"id", "missing"}, {"version", 1}}});
  // The batch as a whole answers 200 even though two items fail; success or refusal is reported
  // for each item, in the order sent.
  const auto answer = bodyOf(
      admin.patch(kAccounts + "/batch",
                  {{"items", items}, {"priceChange", {{"mode", "percent"}, {"value", "10"}}}}));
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
  // 100.00 raised by 10 percent is 110.00, and the version moves from 1 to 2. The account with the
  // stale version keeps its 200.00 below.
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
  // Both items carry version 2, which the batch above gave them, so the first is refused because
  // of its creator and not because of its version.
  EXPECT_FALSE(clerkAnswer.at("items").at(0).value("success", true));
  EXPECT_TRUE(clerkAnswer.at("items").at(1).value("success", false));
  // Only the clerk's own account received the tag; a refused item leaves nothing behind.
  EXPECT_EQ(bodyOf(admin.get(kAccounts + "?tagId=vip")).value("total", -1), 1);
}

// Builds a select attribute with one option as the operator, tries invalid designs, then lets an
// account use the option to show that used parts cannot be deleted.
TEST_F(AccountsHttpTest, AttributeDesignIsTheOperatorsAndKeepsItsRules) {
  designer("designer");
  auto operatorBrowser = signedIn("designer");
  // The prefix stops in the middle of a path segment; the requests complete it with groups,
  // definitions, options or form.
  const std::string base = "/api/v1/games/" + gameX_ + "/attribute-";
  const auto group =
      bodyOf(operatorBrowser.post(base + "groups", {{"name", "基础"}, {"sortOrder", 5}}), 201);
  const auto select =
      bodyOf(operatorBrowser.post(base + "definitions", {{"code", "rank"},
                                                         {"label", "段位"},
                                                         {"groupId", group.value("id", "")},
                                                         {"controlType", "select"},
                                                         {"sortOrder", 1},
                                                         {"filterable", true}}),
             201);
  // The request sends no value type; it follows from the control type select.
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
  // In order: RANK clashes with the existing rank because case is ignored; a code may not begin
  // with an underscore; an image attribute may not be public; a minimum of 5 exceeds the maximum
  // of 1; slider is no known control type; and DX is a text attribute, which takes no options.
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
  // A definition's code is fixed once it has been created.
  expectError(
      operatorBrowser.patch(base + "definitions/" + select.value("id", ""), {{"code", "other"}}),
      400);

  auto admin = signedIn("admin.a");
  // A tenant's administrator may not design attributes, but he can read the finished form.
  expectError(admin.post(base + "groups", {{"name", "租户的"}}), 403);
  const auto formAnswer = bodyOf(admin.get(base + "form"));
  // DX from the fixture and the new select: none of the refused definitions was stored.
  ASSERT_EQ(formAnswer.at("definitions").size(), 2u);
  EXPECT_EQ(formAnswer.at("definitions").at(0).value("code", ""), "DX") << "sortOrder 0 first";
  EXPECT_EQ(formAnswer.at("options").at(0).value("label", ""), "黄金");
  EXPECT_TRUE(formAnswer.contains("fieldSettings"));

  // A chosen option and its definition stay while accounts use them.
  auto body = form("login-1");
  // Values are keyed by the definition's id, not its code, and a select attribute stores the id of
  // the chosen option. The filter below therefore uses both ids.
  body["gameAttributes"] = {{select.value("id", ""), option.value("id", "")}};
  create(admin, body);
  EXPECT_EQ(bodyOf(admin.get(kAccounts + "?attribute." + select.value("id", "") + "=" +
                             option.value("id", "")))
                .value("total", -1),
            1);
  // The account created above uses this option, so deleting the option or its definition is a
  // conflict.
  expectError(operatorBrowser.del(base + "options/" + option.value("id", "")), 409);
  expectError(operatorBrowser.del(base + "definitions/" + select.value("id", "")), 409);

  auto connection = app_->database().connect();
  // Sets the lock directly in the store. The operator could add a group earlier in this test, so
  // the 403 that follows is due to the lock.
  store::PlatformSettingsStore(*connection)
      .set(store::PlatformSettingsStore::kCatalogLocked, true, utcNow());
  expectError(operatorBrowser.post(base + "groups", {{"name", "锁定时"}}), 403);
}

TEST(DemoAccountsTest, DemoInventoryCoversEveryStatusAndControlKind) {
  testing::TempDir dir;
  testing::CapturedLog log;
  auto settings = testing::applicationSettings(dir);
  // The demo settings must be in place before the application is constructed from them.
  settings.demo = true;
  settings.demoPassword = kPassword;
  Application app(settings, log.log());
  const int port = app.bind();
  testing::Serving<Application> serving(app);
  Browser demo(port);
  ASSERT_EQ(demo.login("demo", kPassword)->status, 200);
  // Records a failure for a missing answer or a status other than 200, and parses an empty object
  // when there is no answer.
  const auto get = [&](const std::string& path) {
    const auto result = demo.get(path);
    EXPECT_TRUE(result && result->status == 200);
    return json::parse(result ? result->body : "{}");
  };
  // One item per page keeps the answer small; the total and the status figures still cover the
  // whole inventory.
  const auto list = get(kAccounts + "?pageSize=1");
  EXPECT_EQ(list.value("total", -1), 300);
  for (const auto& entry : list.at("stats").at("statuses")) {
    EXPECT_GT(entry.value("count", 0), 0) << entry.dump();
  }
  // Control types are gathered over all games, so no single game has to offer all eleven.
  std::set<std::string> kinds;
  const auto games = get("/api/v1/games");
  for (const auto& game : games.at("items")) {
    const auto form = get("/api/v1/games/" + game.value("id", "") + "/attribute-form");
    for (const auto& definition : form.at("definitions")) {
      kinds.insert(definition.value("controlType", ""));
    }
  }
  EXPECT_EQ(kinds.size(), 11u);
  const auto id = list.at("items").at(0).value("id", "");
  // Shows that the demo user may reveal a password; only the status is checked, not the password.
  const auto revealed = demo.post(kAccounts + "/" + id + "/credentials/reveal", json::object());
  ASSERT_TRUE(revealed);
  EXPECT_EQ(revealed->status, 200);
}

}  // namespace
}  // namespace lx
