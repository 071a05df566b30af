// Distribution of accounts to stores: which accounts qualify for which operation, the rights of
// the four calls, tenant isolation, and the checks of a distribution request.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "app/application.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "game_accounts/distribution.h"
#include "store/game_account_store.h"
#include "store/membership_store.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/seeding.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using game_accounts::Distribution;
using game_accounts::GameAccount;
using game_accounts::Health;
using game_accounts::SaleStatus;
using nlohmann::json;
using testing::Browser;

// Checks which accounts may be listed, delisted, renovated or synced, first on the bare rule
// function and then through the HTTP calls. The fixture starts the service on a scratch directory
// with a fixed clock and seeds two tenants, each with its own admin. Accounts are written straight
// into the database by account(), so that states can be combined freely, and the calls are then
// made by browsers signed in as seeded users. Refusals of single accounts come back inside a 200
// answer, while a malformed request or a missing right turns down the call as a whole.
const std::string kAccounts = "/api/v1/game-accounts";

// Calls disqualification() directly, with no service running. The account holds only the three
// fields that the table sets, so a reason can depend on nothing else but the operation.
TEST(DistributionRuleTest, QualificationByHealthSaleStatusRecoveryAndOperation) {
  struct Case {
    Health health;
    SaleStatus status;
    std::string recovery;
    Distribution kind;
    std::string reason;  // empty: qualifies
  };
  // The recovery text blocks listing only: 回收中 refuses List but lets Delist through, and 已完成 does
  // not block List. Health counts for the other operations too, as the void account that may not
  // be delisted and the problem account that may not be synced show.
  const std::vector<Case> cases = {
      {Health::Normal, SaleStatus::Unlisted, "", Distribution::List, ""},
      {Health::Normal, SaleStatus::Unlisted, "已完成", Distribution::List, ""},
      {Health::Normal, SaleStatus::Unlisted, "回收中", Distribution::List, "回收中的账号不能上架"},
      {Health::Normal, SaleStatus::Listed, "", Distribution::List, "只有待上架的账号可以上架"},
      {Health::Normal, SaleStatus::Sold, "", Distribution::List, "只有待上架的账号可以上架"},
      {Health::Problem, SaleStatus::Unlisted, "", Distribution::List, "账号不是正常状态"},
      {Health::Void, SaleStatus::Listed, "", Distribution::Delist, "账号不是正常状态"},
      {Health::Normal, SaleStatus::Listed, "回收中", Distribution::Delist, ""},
      {Health::Normal, SaleStatus::Listed, "", Distribution::Renovate, ""},
      {Health::Normal, SaleStatus::Listed, "", Distribution::Sync, ""},
      {Health::Normal, SaleStatus::Unlisted, "", Distribution::Delist, "只有已上架的账号可以下架"},
      {Health::Normal, SaleStatus::Selling, "", Distribution::Renovate, "只有已上架的账号可以翻新"},
      {Health::Normal, SaleStatus::AfterSale, "", Distribution::Sync,
       "只有已上架的账号可以同步状态"},
      {Health::Problem, SaleStatus::Listed, "", Distribution::Sync, "账号不是正常状态"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    GameAccount account;
    account.health = c.health;
    account.status = c.status;
    account.recoveryStatus = c.recovery;
    // A qualifying account yields no reason, which value_or turns into the empty text used in the
    // table. The case index is printed because several rows share the same reason.
    EXPECT_EQ(game_accounts::disqualification(account, c.kind).value_or(""), c.reason)
        << "case " << i;
  }
}

// Members are destroyed in reverse order of declaration, so serving_ goes before the application
// it refers to, and both go before the log and the scratch directory. Keep that order when adding
// members.
class DistributionHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    // A fixed clock, so that the bounds of a scheduled push are exact.
    now_ = clock_.now();
    // The application gets its time from clock_, which the tests leave alone, so a bound computed
    // from now_ is still exact when the request arrives.
    app_ = std::make_unique<Application>(settings_, log_.log(), clock_.clock());
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
    tenantA_ = testing::seedTenant(*app_, "甲商行");
    tenantB_ = testing::seedTenant(*app_, "乙商行");
    // Each admin is a member of one tenant only, which is what lets the isolation test treat the
    // other tenant's accounts as foreign.
    testing::seedMember(*app_, tenantA_, testing::seedUser(*app_, "admin.a"), true);
    testing::seedMember(*app_, tenantB_, testing::seedUser(*app_, "admin.b"), true);
  }

  // An employee of tenant A whose only role grants `keys`.
  void employee(const std::string& username, const std::vector<std::string>& keys) {
    testing::seedEmployee(*app_, tenantA_, username, keys);
  }

  // Inserts the row through the store instead of the HTTP call, so it can start in a state such as
  // listed and void without the actions that would lead there.
  GameAccount account(const std::string& tenantId, SaleStatus status,
                      Health health = Health::Normal, const std::string& recovery = "") {
    auto connection = app_->database().connect();
    store::GameAccountStore store(*connection, tenantId);
    GameAccount a;
    a.id = newId();
    a.tenantId = tenantId;
    // The number comes from the tenant's own store, and the login is derived from it, so accounts
    // made one after another do not share a login.
    a.number = store.nextNumber();
    a.gameId = "game-1";
    a.loginAccount = "login-" + a.number;
    a.status = status;
    a.health = health;
    a.recoveryStatus = recovery;
    a.createdBy = "seed";
    a.createdAt = a.updatedAt = testing::appNow(*app_);
    store.insert(a);
    return a;
  }

  // Returns a new browser with its own session on each call, so several users can be signed in
  // side by side within one test.
  Browser signedIn(const std::string& username) {
    return testing::signedInBrowser(port_, username, testing::kSeedPassword);
  }

  static json bodyOf(const httplib::Result& result, int status = 200) {
    return testing::answerBody(result, status);
  }

  // Counts from the moment captured in SetUp, not from the real time, so at(119 minutes) is
  // exactly 119 minutes ahead for the service.
  std::string at(std::chrono::minutes fromNow) const { return formatUtc(now_ + fromNow); }
  // The same time written with the +08:00 offset.
  std::string atEast8(std::chrono::minutes fromNow) const {
    // Shifts the time by eight hours, then replaces the closing Z with the offset. A moment of
    // 11:58Z becomes 19:58+08:00, the same instant, which shows whether the service honours the
    // offset. It relies on formatUtc ending in a single-character zone mark.
    auto text = formatUtc(now_ + fromNow + std::chrono::hours(8));
    return text.substr(0, text.size() - 1) + "+08:00";
  }

  testing::TempDir dir_;
  testing::CapturedLog log_;
  Settings settings_;
  ManualClock clock_;
  TimePoint now_;
  // Held by pointer because the application can only be built in SetUp, once settings_ has been
  // filled.
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
  std::string tenantA_;
  std::string tenantB_;
};

TEST_F(DistributionHttpTest, CallsNeedTheirRights) {
  employee("seller", {"account.sell"});
  employee("pusher", {"account.listing-create"});
  employee("withdrawer", {"account.listing-withdraw"});
  employee("viewer", {"account.view"});
  const auto id = account(tenantA_, SaleStatus::Listed).id;
  // The inner braces make an array of one id and the outer ones an object, so this is the body
  // {"accountIds": [id]}.
  const json ids = {{"accountIds", {id}}};
  struct Case {
    std::string user;
    std::string method;
    std::string path;
    json body;
    int status;
  };
  // The right needed for /distribute depends on the action: withdrawing covers delist but not
  // sync, and creating listings covers renovate but not delist. The bogus action gives the seller
  // 403, not 400, so a user without either right learns nothing about which actions exist. A 200
  // says only that the call was let through, not that the account was acted on.
  const std::vector<Case> cases = {
      {"seller", "GET", "/distribute", nullptr, 200},
      {"viewer", "GET", "/distribute", nullptr, 403},
      {"seller", "POST", "/distribute-check", ids, 403},
      {"pusher", "POST", "/distribute-check", ids, 200},
      {"withdrawer", "POST", "/delist-preview", ids, 200},
      {"pusher", "POST", "/delist-preview", ids, 403},
      {"withdrawer", "POST", "/distribute", {{"action", "delist"}, {"accountIds", {id}}}, 200},
      {"withdrawer", "POST", "/distribute", {{"action", "sync"}, {"accountIds", {id}}}, 403},
      {"pusher", "POST", "/distribute", {{"action", "renovate"}, {"accountIds", {id}}}, 200},
      {"pusher", "POST", "/distribute", {{"action", "delist"}, {"accountIds", {id}}}, 403},
      {"seller", "POST", "/distribute", {{"action", "bogus"}, {"accountIds", {id}}}, 403},
  };
  for (const auto& c : cases) {
    auto browser = signedIn(c.user);
    const auto path = kAccounts + c.path;
    const auto result = c.method == "GET" ? browser.get(path) : browser.post(path, c.body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << c.user << " " << c.method << " " << c.path;
    // The code is checked as well, so that a 403 of another origin does not pass for a missing
    // right.
    if (c.status == 403) {
      EXPECT_EQ(json::parse(result->body).value("code", ""), "FORBIDDEN");
    }
  }
}

TEST_F(DistributionHttpTest, StoreListHoldsTheEnabledStoresWithTheDefaultLead) {
  auto admin = signedIn("admin.a");
  EXPECT_EQ(bodyOf(admin.get(kAccounts + "/distribute")),
            json({{"items", json::array()}, {"scheduleMinLeadMinutes", 120}}));
  // The enabled flag is left out here, and the store still shows up in the list below, so a new
  // store is enabled unless the request says otherwise.
  const auto shop = bodyOf(
      admin.post("/api/v1/channel-accounts", {{"channelCode", "panzhi"}, {"storeName", "一店"}}),
      201);
  bodyOf(admin.post("/api/v1/channel-accounts", {{"channelCode", "pangxie"}, {"enabled", false}}),
         201);
  const auto stores = bodyOf(admin.get(kAccounts + "/distribute")).at("items");
  ASSERT_EQ(stores.size(), 1U);
  // Compares the whole object, so a field added to the answer fails here until it is listed on
  // purpose. The channel name is filled in from the code that was sent.
  EXPECT_EQ(stores.at(0), json({{"id", shop.at("id")},
                                {"storeName", "一店"},
                                {"notes", ""},
                                {"channelName", "盼之"},
                                {"channelCode", "panzhi"},
                                {"externalUserId", ""},
                                {"iconUrl", ""},
                                {"accountType", "merchant"},
                                {"connectionStatus", "unverified"}}));
}

TEST_F(DistributionHttpTest, AccountsOfAnotherTenantAreNotFound) {
  // The own account is refused as well, but for its recovery state, so the answer shows both kinds
  // of failure side by side.
  const auto own = account(tenantA_, SaleStatus::Unlisted, Health::Normal, "回收中");
  const auto foreign = account(tenantB_, SaleStatus::Listed);
  auto admin = signedIn("admin.a");
  const auto check =
      bodyOf(admin.post(kAccounts + "/distribute-check", {{"accountIds", {own.id, foreign.id}}}));
  EXPECT_EQ(check.at("items"), json::array());
  // A foreign account is reported with an empty number and as not existing, so its number does not
  // leak. The failures keep the order in which the ids were sent.
  EXPECT_EQ(
      check.at("failures"),
      json({{{"accountId", own.id}, {"number", own.number}, {"reason", "回收中的账号不能上架"}},
            {{"accountId", foreign.id}, {"number", ""}, {"reason", "账号不存在"}}}));
  // The preview has no list of failures to put the account in, so it answers 404 for the whole
  // call, whereas distribute below reports it inside a 200.
  const auto preview = admin.post(kAccounts + "/delist-preview", {{"accountIds", {foreign.id}}});
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->status, 404);
  const auto sync = bodyOf(
      admin.post(kAccounts + "/distribute", {{"action", "sync"}, {"accountIds", {foreign.id}}}));
  EXPECT_EQ(sync,
            json({{"failures", {{{"number", ""}, {"reason", "账号不存在"}, {"partial", false}}}},
                  {"tasks", json::array()}}));
}

TEST_F(DistributionHttpTest, DistributeListsEveryAccountThatIsNotActedOn) {
  const auto listed = account(tenantA_, SaleStatus::Listed);
  const auto unlisted = account(tenantA_, SaleStatus::Unlisted);
  const auto voided = account(tenantA_, SaleStatus::Listed, Health::Void);
  auto admin = signedIn("admin.a");
  // Own accounts that have nothing to withdraw give an empty preview, not an error: one is listed
  // but has no store product, the other is not listed at all.
  EXPECT_EQ(
      bodyOf(admin.post(kAccounts + "/delist-preview", {{"accountIds", {listed.id, unlisted.id}}})),
      json({{"accounts", 0}, {"items", json::array()}}));
  // The first id is sent twice, yet the expected failures hold it once, so repeated ids are merged
  // before the accounts are looked at.
  const auto answer = bodyOf(admin.post(
      kAccounts + "/distribute",
      {{"action", "delist"}, {"accountIds", {listed.id, unlisted.id, voided.id, listed.id}}}));
  EXPECT_EQ(answer.at("tasks"), json::array());  // nothing was made
  const json expected = {
      {{"number", listed.number}, {"reason", "账号没有可下架的店铺商品"}, {"partial", false}},
      {{"number", unlisted.number}, {"reason", "只有已上架的账号可以下架"}, {"partial", false}},
      {{"number", voided.number}, {"reason", "账号不是正常状态"}, {"partial", false}},
  };
  EXPECT_EQ(answer.at("failures"), expected);
}

TEST_F(DistributionHttpTest, DistributeRefusesMalformedRequests) {
  const auto id = account(tenantA_, SaleStatus::Unlisted).id;
  const auto second = account(tenantA_, SaleStatus::Unlisted).id;
  // Starts from a complete listing request and replaces top-level keys with those of `extra`, so a
  // case states only what is wrong with it. The store does not exist, which the last case relies
  // on.
  const auto push = [&](const json& extra) {
    json body = {{"action", "list"}, {"accountIds", {id}}, {"storeIds", {"store-1"}}};
    body.update(extra);
    return body;
  };
  struct Case {
    std::string name;
    json body;
    std::string message;  // empty: any 400
  };
  // Unlike the seller with the bogus action above, the admin holds the rights and so gets as far
  // as these checks. The earliest time is 120 minutes less one of tolerance: 118 is refused and
  // 119 passes. The latest is seven days, and 10081 minutes is one too many. Since store-1 is
  // unknown throughout, a message about time or mode also shows that those are checked before the
  // store.
  const std::vector<Case> cases = {
      {"array body", json::array({id}), ""},
      {"no action", {{"accountIds", {id}}}, "请选择分发操作"},
      {"unknown action", {{"action", "publish"}, {"accountIds", {id}}}, "不支持该分发操作"},
      {"no accounts", {{"action", "sync"}, {"accountIds", json::array()}}, "请选择账号"},
      {"ids as text", {{"action", "sync"}, {"accountIds", id}}, ""},
      {"id not text", {{"action", "sync"}, {"accountIds", {1}}}, ""},
      {"no stores", push({{"storeIds", json::array()}}), "请选择店铺"},
      {"bad time", push({{"scheduledAt", "tomorrow"}}), "请选择预约时间"},
      {"impossible date", push({{"scheduledAt", "2030-02-30T10:00:00Z"}}), "请选择预约时间"},
      {"too early", push({{"scheduledAt", atEast8(std::chrono::minutes(118))}}),
       "预约时间最早为 2 小时后"},
      {"too late", push({{"scheduledAt", at(std::chrono::minutes(7 * 24 * 60 + 1))}}),
       "预约时间最晚为 7 天内"},
      {"modes for many",
       push({{"accountIds", {id, second}}, {"relistModes", {{"store-1", "new"}}}}),
       "只有单个账号可以选择上架方式"},
      {"bad mode", push({{"relistModes", {{"store-1", "reuse"}}}}),
       "上架方式只能是原商品或新建商品"},
      {"mode of unchosen store", push({{"relistModes", {{"store-2", "new"}}}}),
       "上架方式的店铺不在所选店铺中"},
      // Accepted time (one minute of tolerance) and modes: only the unknown store remains.
      {"unknown store",
       push({{"scheduledAt", at(std::chrono::minutes(119))},
             {"relistModes", {{"store-1", "original"}}}}),
       "店铺不存在"},
  };
  auto admin = signedIn("admin.a");
  for (const auto& c : cases) {
    const auto result = admin.post(kAccounts + "/distribute", c.body);
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->status, 400) << c.name << ": " << result->body;
    const auto error = json::parse(result->body, nullptr, false);
    EXPECT_EQ(error.value("code", ""), "VALIDATION_ERROR") << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(error.value("message", ""), c.message) << c.name;
    }
  }
  // A request without a body must be refused as malformed and not be read as an empty list of
  // accounts.
  const auto noJson = admin.postEmpty(kAccounts + "/distribute-check");
  ASSERT_TRUE(noJson);
  EXPECT_EQ(noJson->status, 400);
}

}  // namespace
}  // namespace lx
