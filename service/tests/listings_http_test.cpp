// Listings over HTTP against the sandbox platform: pushes to two stores with one of them
// failing and retried, 螃蟹's publish authorization (the QR code scanned on the sandbox's page),
// 盼之's authorization after the product and a step only a person can take, a scheduled push
// taken back, take-downs, and an account that returns to 待上架 when every push failed.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/application.h"
#include "channel_accounts/store_records.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "game_accounts/account.h"
#include "platform_gateway/transport.h"
#include "store/catalog_store.h"
#include "store/channel_account_store.h"
#include "store/game_account_store.h"
#include "store/listing_store.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/sandbox_process.h"
#include "tests/seeding.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using namespace std::chrono;
using nlohmann::json;
using testing::Browser;

// Runs the whole application on a local port with its platform addresses pointed at a sandbox
// process, and drives it through a signed-in browser. A test seeds an account, posts a push or a
// take-down and reads the outcome from the account's listings and the newest task. Platform work
// goes on in the background after the answer, so results that depend on it are polled for. The
// sandbox keeps its fault settings between calls, so they must be in place before the push that
// should meet them. Where HTTP cannot bring about a state, such as an old sync time, the test
// writes it into the application's database.
const std::string kAccounts = "/api/v1/game-accounts";

// Each test starts with its own directory, sandbox and application, holding one tenant with an
// admin, one game and one signed-in store on each of the two platforms.
class ListingsHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    // Has to be set before the application is built from these settings, or its calls would not go
    // to the sandbox.
    settings_.platformUrls = {{"pangxie", sandbox_.baseUrl("pangxie")},
                              {"panzhi", sandbox_.baseUrl("panzhi")}};
    app_ = std::make_unique<Application>(settings_, log_.log(), systemClock());
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
    // Seeding goes through the application's own database, so the application must exist first.
    // The game comes before the accounts that refer to it, and the tenant before its stores.
    tenant_ = testing::seedTenant(*app_, "甲商行");
    testing::seedMember(*app_, tenant_, testing::seedUser(*app_, "admin.a"), true);
    gameId_ = seedGame();
    px_ = signedInStore("px", "pangxie");
    pz_ = signedInStore("pz", "panzhi");
    // Reviews decide at once; QR codes are scanned by hand unless a test says otherwise.
    for (const auto* platform : {"pangxie", "panzhi"}) {
      sandbox_.control("PUT", std::string("/_control/faults/") + platform + "/review",
                       {{"mode", "pass"}, {"afterSeconds", 0}});
      // A code lives for 300 s, well beyond the 40 s of a wait, so it does not expire while a test
      // polls for it.
      sandbox_.control("PUT", std::string("/_control/faults/") + platform + "/qr",
                       {{"lifetimeSeconds", 300}, {"resultAfterSeconds", 0}});
    }
  }

  Browser admin() { return testing::signedInBrowser(port_, "admin.a", testing::kSeedPassword); }

  std::string seedGame() {
    auto connection = app_->database().connect();
    reference::Game game;
    game.id = newId();
    game.code = "wz";
    game.name = "王者荣耀";
    // The code T1 is the one seedAccount() gives its accounts, so the two must change together.
    game.accountTypes = json::array({{{"code", "T1"}, {"name", "安卓QQ"}, {"enabled", true}}});
    store::CatalogStore(*connection).insertGame(game, testing::appNow(*app_));
    return game.id;
  }

  // A store signed in to the sandbox's demo seller of the platform.
  std::string signedInStore(const std::string& id, const std::string& platform) {
    testing::seedStore(*app_, tenant_, id, platform);
    const auto seller = testing::SandboxProcess::demoSeller(platform);
    platform_gateway::DirectTransport direct;
    // Signs in to the sandbox directly and not through the application's HTTP interface, so a
    // store is ready without a sign-in flow in each test.
    const auto session = app_->services().gateway.dialect(platform).signIn(
        direct, seller.at("account"), seller.at("password"));
    auto connection = app_->database().connect();
    store::ChannelAccountStore stores(*connection, tenant_);
    auto record = *stores.find(id);
    // The session goes into the record through the application's own secrets, so the running
    // service can read it back when it pushes.
    channel_accounts::StoreSecrets(app_->services().secrets).setSession(record, session);
    // A push to 盼之 needs a contact phone. Without this one the store is reported as incomplete and
    // left out, which the last test brings about by clearing it.
    record.sellerPhone = "13800138000";
    stores.update(record);
    return id;
  }

  // An account ready to be pushed: login, password and a price of 300 yuan.
  game_accounts::GameAccount seedAccount() {
    auto connection = app_->database().connect();
    store::GameAccountStore accounts(*connection, tenant_);
    game_accounts::GameAccount account;
    account.id = newId();
    account.tenantId = tenant_;
    account.number = accounts.nextNumber();
    account.gameId = gameId_;
    account.accountType = "T1";
    account.loginAccount = "qq-" + account.number;
    // The sealing context is derived from the account, so the id, tenant and other identifying
    // fields are filled in before this step.
    account.passwordSealed =
        app_->services().secrets.seal("game-pass", game_accounts::passwordContext(account));
    // Held in hundredths of a yuan: 30000 is shown as "300.00" in the listing.
    account.sellingPrice = 30000;
    account.productTitle = "王者荣耀 全皮肤";
    account.createdBy = "seed";
    account.createdAt = account.updatedAt = testing::appNow(*app_);
    accounts.insert(account);
    return account;
  }

  json detail(Browser& browser, const std::string& accountId) {
    return testing::answerBody(browser.get(kAccounts + "/" + accountId));
  }

  // Gives null when the account has no listing in the store. contains() is false on null but
  // value() throws, so callers that use value() must look only after a push has created the
  // listing.
  json listingIn(Browser& browser, const std::string& accountId, const std::string& storeId) {
    const auto answer = detail(browser, accountId);
    for (const auto& listing : answer.at("listings")) {
      if (listing.value("storeId", "") == storeId) return listing;
    }
    return json();
  }

  // The newest task of the tenant, with its items.
  json newestTask(Browser& browser) {
    // A page of one gives the newest task, but only its summary; the second call fetches the task
    // with its items. With no task at all the answer is null.
    const auto list = testing::answerBody(browser.get("/api/v1/platform-tasks?page=1&pageSize=1"));
    if (list.at("items").empty()) return json();
    return testing::answerBody(
        browser.get("/api/v1/platform-tasks/" + list.at("items").at(0).value("id", "")));
  }

  // Polls (up to 40 s: the runner passes every second, the platform is asked every few seconds)
  // until `done` holds for what `read` gives.
  json waitFor(const std::function<json()>& read, const std::function<bool(const json&)>& done) {
    json value;
    for (int i = 0; i < 400; ++i) {
      value = read();
      if (done(value)) return value;
      std::this_thread::sleep_for(milliseconds(100));
    }
    // A timeout is recorded without ending the test. The last value is returned, so the checks
    // that follow run on it and may fail as well.
    ADD_FAILURE() << "still " << value.dump();
    return value;
  }

  // Looks at whichever task is newest at each poll, so a test must not start another one while it
  // waits for an earlier one.
  json waitForTask(Browser& browser, const std::string& status) {
    return waitFor([&] { return newestTask(browser); },
                   [&](const json& task) { return task.value("status", "") == status; });
  }

  // Serves pushes and take-downs alike; the action in the body decides between "list" and
  // "delist".
  json distribute(Browser& browser, const json& body) {
    return testing::answerBody(browser.post(kAccounts + "/distribute", body));
  }

  std::string accountStatus(Browser& browser, const std::string& accountId) {
    return detail(browser, accountId).at("account").value("status", "");
  }

  // The scan page the listing's QR code carries, as kept with the listing.
  std::string scanUrlOf(const std::string& listingId) {
    // Read from the database because the HTTP answer leaves the scan address out. Gives an empty
    // string when there is no listing or no authorization yet.
    auto connection = app_->database().connect();
    const auto listing = store::ListingStore(*connection, tenant_).find(listingId);
    if (!listing || !listing->auth) return {};
    return json::parse(*listing->auth).value("scanUrl", "");
  }

  // The order matters at the end as well, since members are destroyed in reverse: serving stops
  // first, then the application goes, then the log it writes to, the sandbox it calls and last the
  // directory they use.
  testing::TempDir dir_;
  testing::SandboxProcess sandbox_{dir_.path()};
  Settings settings_;
  testing::CapturedLog log_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
  std::string tenant_;
  std::string gameId_;
  std::string px_;
  std::string pz_;
};

TEST_F(ListingsHttpTest, AFailedStoreMakesThePushPartlyFailedAndARetryListsIt) {
  auto browser = admin();
  const auto account = seedAccount();
  // With autoScan the sandbox confirms its own QR codes, so this test needs no phone step and can
  // concentrate on the failure.
  sandbox_.control("PUT", "/_control/faults/pangxie/qr",
                   {{"autoScan", true}, {"resultAfterSeconds", 0}});
  sandbox_.control("PUT", "/_control/faults/panzhi/qr",
                   {{"autoScan", true}, {"resultAfterSeconds", 0}});
  // The script holds a single answer: the first publish call fails with this message and the retry
  // further down gets through.
  sandbox_.control("PUT", "/_control/faults/panzhi/publish",
                   {{"script", {{{"outcome", "business"}, {"message", "商品信息不完整"}}}}});

  const auto check = testing::answerBody(
      browser.post(kAccounts + "/distribute-check", {{"accountIds", {account.id}}}));
  // One account and two stores give two items, one for each store.
  ASSERT_EQ(check.at("items").size(), 2U) << check.dump();
  EXPECT_EQ(check.at("items").at(0).at("original"), json({{"reason", "无原商品"}}));
  EXPECT_EQ(check.at("items").at(0).at("problems"), json::array());

  // The two stores share one task of two items, which is why it can end as partly failed.
  const auto answer = distribute(
      browser, {{"action", "list"}, {"accountIds", {account.id}}, {"storeIds", {px_, pz_}}});
  EXPECT_EQ(answer, json({{"failures", json::array()}, {"tasks", {{{"total", 2}}}}}));
  // The account counts as on sale as soon as the push is accepted, before the platforms have
  // answered. It is taken back if all the pushes fail.
  EXPECT_EQ(accountStatus(browser, account.id), "已上架");
  // The store's quote: the account's price at the default ratio.
  EXPECT_EQ(listingIn(browser, account.id, px_).value("listingPrice", json()), "300.00");

  // This status needs both outcomes, so by now 螃蟹 has gone through its authorization and review
  // and 盼之 has been refused.
  auto task = waitForTask(browser, "部分失败");
  std::string failedPart;
  // Items carry task ids of their own. The retry names the failed item's id, so the store that
  // succeeded is not pushed again.
  for (const auto& item : task.at("items")) {
    if (item.value("status", "") == "失败") failedPart = item.value("taskId", "");
  }
  const auto pzListing = listingIn(browser, account.id, pz_);
  EXPECT_EQ(pzListing.value("syncStatus", ""), "推送失败");
  EXPECT_EQ(pzListing.value("pushError", ""), "商品信息不完整");
  EXPECT_EQ(pzListing.at("lastFailure").value("step", ""), "发布商品");
  const auto pxListing = listingIn(browser, account.id, px_);
  EXPECT_EQ(pxListing.value("syncStatus", ""), "上架中") << pxListing.dump();
  EXPECT_EQ(pxListing.value("reviewResult", ""), "审核通过");
  EXPECT_FALSE(pxListing.value("externalCode", "").empty());
  // The inventory row shows each store's state.
  const auto rows = testing::answerBody(browser.get(kAccounts + "?page=1&pageSize=20"));
  const auto& row = rows.at("items").at(0);
  // Lists just the stores where the account is on sale, so the failed one is missing here but
  // still appears among the channel states.
  EXPECT_EQ(row.at("listingChannelIds"), json({px_}));
  // Keyed by store, so the checks do not depend on the order of the states.
  std::map<std::string, json> states;
  for (const auto& state : row.at("channelStates")) states[state.value("channelId", "")] = state;
  ASSERT_EQ(states.size(), 2U);
  EXPECT_EQ(states[pz_].value("state", ""), "推送失败");
  EXPECT_EQ(states[pz_].value("reason", ""), "商品信息不完整");
  EXPECT_EQ(states[px_].value("channelName", ""), "螃蟹·px");
  EXPECT_EQ(states[px_].value("state", ""), "上架中");

  // The retried 盼之 item makes the product, which waits for its authorization.
  testing::answerBody(
      browser.post("/api/v1/platform-tasks/" + task.value("id", "") + "/actions/retry",
                   {{"accountIds", {account.id}}, {"taskId", failedPart}}));
  const auto waiting =
      waitFor([&] { return listingIn(browser, account.id, pz_); },
              [](const json& listing) { return listing.value("publishStep", "") == "授权上号"; });
  EXPECT_EQ(waiting.value("syncStatus", ""), "待发布");
  // Starts the authorization of the product. The sandbox then scans the code itself, as set above,
  // and the background work can carry on with publishing.
  const auto authorized = testing::answerBody(browser.post(
      kAccounts + "/" + account.id + "/listings/" + waiting.value("id", "") + "/actions/auth",
      json::object()));
  // 盼之 authorizes a product that already exists; 螃蟹 asks for a "publish" authorization before
  // there is one.
  EXPECT_EQ(authorized.at("auth").value("kind", ""), "product");
  waitForTask(browser, "成功");
  EXPECT_EQ(listingIn(browser, account.id, pz_).value("syncStatus", ""), "上架中");

  // Already on sale in both: nothing to push, and the check says so.
  const auto again = testing::answerBody(
      browser.post(kAccounts + "/distribute-check", {{"accountIds", {account.id}}}));
  EXPECT_EQ(again.at("items").at(0).value("listed", 0), 1);
}

TEST_F(ListingsHttpTest, APublishAuthorizationIsScannedOnThePlatformsPageThenReviewed) {
  auto browser = admin();
  const auto account = seedAccount();
  // Replaces the immediate pass set up for all tests. The product stays under review until the
  // test decides it, so the waiting state can be looked at.
  sandbox_.control("PUT", "/_control/faults/pangxie/review", {{"mode", "never"}});
  distribute(browser, {{"action", "list"}, {"accountIds", {account.id}}, {"storeIds", {px_}}});

  // The code is fetched in the background after the push, so the listing exists for a while
  // without an authorization.
  const auto waiting = waitFor([&] { return listingIn(browser, account.id, px_); },
                               [](const json& listing) { return listing.contains("auth"); });
  const auto& auth = waiting.at("auth");
  EXPECT_EQ(auth.value("kind", ""), "publish");
  EXPECT_EQ(auth.value("status", ""), "待扫码");
  // The browser gets the code as an embedded picture and never the address inside it.
  EXPECT_TRUE(auth.value("qrCode", "").starts_with("data:image/svg+xml;base64,"));
  EXPECT_FALSE(auth.contains("scanUrl"));
  EXPECT_EQ(newestTask(browser).at("items").at(0).value("pendingAuth", false), true);

  // The phone opens the QR code's page and confirms.
  const auto scanUrl = scanUrlOf(waiting.value("id", ""));
  // Checked before the address is cut below, so that the path is known to be the sandbox's scan
  // page.
  ASSERT_TRUE(scanUrl.starts_with(sandbox_.baseUrl("pangxie") + "/scan/")) << scanUrl;
  httplib::Client phone("127.0.0.1", sandbox_.port());
  // The client already holds the host and port, so only the path is posted: everything from
  // "/pangxie" on.
  const auto scanned = phone.Post(scanUrl.substr(scanUrl.find("/pangxie")), "", "text/plain");
  // The result is false when no connection was made, so it is tested before its status is read.
  ASSERT_TRUE(scanned && scanned->status == 200);

  // Nothing tells the application about the scan; it finds out by asking the platform, and then
  // hands the product in for review.
  const auto submitted =
      waitFor([&] { return listingIn(browser, account.id, px_); },
              [](const json& listing) { return listing.value("syncStatus", "") == "待审核"; });
  EXPECT_EQ(submitted.at("auth").value("status", ""), "授权成功");
  EXPECT_EQ(submitted.at("publishWatch").value("status", ""), "查询中");
  // The task stays open during the review, because a product that has been handed in is not yet on
  // sale.
  EXPECT_EQ(newestTask(browser).value("status", ""), "等待平台");

  // Decides the review by hand. The product is addressed by the platform's own id, not by the
  // listing's.
  sandbox_.control("POST",
                   "/_control/products/pangxie/" + submitted.value("externalId", "") + "/review",
                   {{"pass", true}});
  waitForTask(browser, "成功");
  const auto live = listingIn(browser, account.id, px_);
  EXPECT_EQ(live.value("syncStatus", ""), "上架中");
  EXPECT_TRUE(live.contains("listedAt"));
  // The watch exists only to follow the review and goes away once the result is known.
  EXPECT_FALSE(live.contains("publishWatch"));
  // The inventory finds it by its listing.
  const std::string code = live.value("externalCode", "");
  // Each query is paired with the number of accounts it must find. In the code list one match is
  // enough: "x1" fits nothing, yet the account is found by the second code. Naming the wrong
  // platform hides the same code. The encoded values are the statuses written beside them.
  for (const auto& [query, total] : std::vector<std::pair<std::string, int>>{
           {"listingChannelId=pangxie", 1},
           {"listingChannelId=panzhi", 0},
           {"codes=x1%2C" + code, 1},
           {"codeChannel=panzhi&codes=" + code, 0},
           {"reviewResult=%E5%AE%A1%E6%A0%B8%E9%80%9A%E8%BF%87", 1},  // 审核通过
           {"channelState=%E4%B8%8A%E6%9E%B6%E4%B8%AD", 1},           // 上架中
           {"channelState=%E5%B7%B2%E6%92%A4%E4%B8%8B", 0}}) {        // 已撤下
    EXPECT_EQ(testing::answerBody(browser.get(kAccounts + "?" + query)).value("total", -1), total)
        << query;
  }
  const auto figures = testing::answerBody(browser.get(kAccounts));
  // The figures are grouped by platform, so they carry the platform's id and name and not those of
  // the store.
  EXPECT_EQ(figures.at("stats").at("online"),
            json({{{"channelId", "pangxie"}, {"channelName", "螃蟹"}, {"count", 1}}}));

  // The periodic sync reads what the platform did on its own: a product it deleted leaves the
  // account with nothing on sale.
  sandbox_.control("POST",
                   "/_control/products/pangxie/" + live.value("externalId", "") + "/delete");
  {
    auto connection = app_->database().connect();
    store::ListingStore listings(*connection, tenant_);
    auto record = *listings.find(live.value("id", ""));
    // The application runs on the real clock, so the test cannot move time forward. Setting the
    // last sync two hours back makes the listing due at the next pass.
    record.lastSyncAt = formatUtc(app_->services().clock() - hours(2));
    listings.update(record);
  }
  // Follows from the sync alone: the deleted product was this account's only listing on sale, so
  // no take-down had to be asked for.
  waitFor([&] { return json(accountStatus(browser, account.id)); },
          [](const json& status) { return status == "待上架"; });
  EXPECT_EQ(listingIn(browser, account.id, px_).value("syncStatus", ""), "已删除");
  sandbox_.control("POST",
                   "/_control/products/pangxie/" + live.value("externalId", "") + "/relist");
  {
    auto connection = app_->database().connect();
    store::ListingStore listings(*connection, tenant_);
    auto record = *listings.find(live.value("id", ""));
    // The sandbox has the product on sale again, but the local record still says deleted. Listing
    // and account are set back by hand so that both sides agree before the take-down.
    record.syncStatus = "上架中";
    listings.update(record);
    store::GameAccountStore accounts(*connection, tenant_);
    auto before = *accounts.find(account.id);
    auto after = before;
    after.status = game_accounts::SaleStatus::Listed;
    after.version = before.version + 1;
    // The update names the version that was read, while the new record carries the next one. The
    // copy is needed so that both are at hand.
    accounts.update(after, before.version);
  }

  // Taken down everywhere: the account is back to 待上架 and the listing withdrawn.
  const auto preview = testing::answerBody(
      browser.post(kAccounts + "/delist-preview", {{"accountIds", {account.id}}}));
  EXPECT_EQ(preview.value("accounts", 0), 1);
  // The preview names what a take-down would touch and changes nothing; the account is still on
  // sale when the real request follows.
  EXPECT_EQ(preview.at("items").at(0).at("listings").at(0).value("externalCode", ""),
            live.value("externalCode", ""));
  distribute(browser, {{"action", "delist"}, {"accountIds", {account.id}}});
  // The take-down is carried out in the background. The account changes once its last listing is
  // off sale.
  waitFor([&] { return json(accountStatus(browser, account.id)); },
          [](const json& status) { return status == "待上架"; });
  const auto down = listingIn(browser, account.id, px_);
  EXPECT_EQ(down.value("syncStatus", ""), "已下架");
  EXPECT_EQ(down.value("withdrawReason", ""), "自动下架");

  // Pushed again, the earlier product can be put back on sale.
  const auto check = testing::answerBody(
      browser.post(kAccounts + "/distribute-check", {{"accountIds", {account.id}}}));
  // The first test got a reason here because there was no earlier product. Now the check offers
  // the code of the one taken down.
  EXPECT_EQ(check.at("items").at(0).at("original"),
            json({{"code", live.value("externalCode", "")}}));
}

TEST_F(ListingsHttpTest, AStepOnlyAPersonCanTakeWaitsForAManualCompletion) {
  auto browser = admin();
  const auto account = seedAccount();
  sandbox_.control("PUT", "/_control/faults/panzhi/qr",
                   {{"autoScan", true}, {"resultAfterSeconds", 0}});
  // One scripted answer makes the platform ask for a person at the publish step, after the
  // authorization has gone through.
  sandbox_.control("PUT", "/_control/faults/panzhi/publish-step", {{"script", {"人工处理"}}});
  distribute(browser, {{"action", "list"}, {"accountIds", {account.id}}, {"storeIds", {pz_}}});
  // The push first makes the product and then stops until it is authorized, so the authorization
  // below has something to work on.
  const auto product =
      waitFor([&] { return listingIn(browser, account.id, pz_); },
              [](const json& listing) { return listing.value("publishStep", "") == "授权上号"; });
  const auto path =
      kAccounts + "/" + account.id + "/listings/" + product.value("id", "") + "/actions/";
  // Has to come before the status call, which asks about the authorization started here. With no
  // delay on the result, the first question already gets a success.
  testing::answerBody(browser.post(path + "auth", json::object()));
  const auto state = testing::answerBody(browser.post(path + "auth-status", json::object()));
  EXPECT_EQ(state.at("auth").value("status", ""), "授权成功");

  auto task = waitForTask(browser, "失败");  // 待人工 counts as not succeeded
  EXPECT_EQ(task.at("items").at(0).value("status", ""), "待人工");
  EXPECT_EQ(task.at("items").at(0).value("message", ""), "平台要求人工处理");
  // The person names the product they finished on the platform. The listing and the account then
  // count as on sale without another push.
  testing::answerBody(browser.post(
      "/api/v1/platform-tasks/" + task.value("id", "") + "/actions/complete",
      {{"accountIds", {account.id}}, {"externalId", product.value("externalId", "")}}));
  EXPECT_EQ(listingIn(browser, account.id, pz_).value("syncStatus", ""), "上架中");
  EXPECT_EQ(accountStatus(browser, account.id), "已上架");
}

TEST_F(ListingsHttpTest, WhenEveryPushFailsTheAccountIsBackToUnlisted) {
  auto browser = admin();
  const auto account = seedAccount();
  // Fails the request for the publish authorization, so the push ends before there is a QR code to
  // scan.
  sandbox_.control("PUT", "/_control/faults/pangxie/publish-auth",
                   {{"script", {{{"outcome", "business"}, {"message", "店铺发布权限受限"}}}}});
  distribute(browser, {{"action", "list"}, {"accountIds", {account.id}}, {"storeIds", {px_}}});
  waitForTask(browser, "失败");
  // The push had set the account to on sale. With its single store failed nothing is left to
  // justify that, so the status goes back.
  EXPECT_EQ(accountStatus(browser, account.id), "待上架");
  const auto listing = listingIn(browser, account.id, px_);
  EXPECT_EQ(listing.value("syncStatus", ""), "推送失败");
  EXPECT_EQ(listing.value("pushError", ""), "店铺发布权限受限");
}

TEST_F(ListingsHttpTest, AScheduledPushTakenBackLeavesTheAccountUnlisted) {
  auto browser = admin();
  const auto account = seedAccount();
  // Three hours ahead is far beyond the length of the test, so the push cannot start before it is
  // cancelled.
  const auto at = formatUtc(app_->services().clock() + hours(3));
  const auto answer = distribute(
      browser,
      {{"action", "list"}, {"accountIds", {account.id}}, {"storeIds", {px_}}, {"scheduledAt", at}});
  EXPECT_EQ(answer.at("tasks"), json({{{"total", 1}}}));
  // Unlike an immediate push, a scheduled one leaves the account's status alone until its time
  // comes.
  EXPECT_EQ(accountStatus(browser, account.id), "待上架");
  const auto check = testing::answerBody(
      browser.post(kAccounts + "/distribute-check", {{"accountIds", {account.id}}}));
  // The check counts a waiting push apart from listings on sale, so a user can see that the store
  // is already spoken for.
  EXPECT_EQ(check.at("items").at(0).value("scheduled", 0), 1);
  EXPECT_EQ(check.at("items").at(0).value("listed", 0), 0);
  EXPECT_EQ(detail(browser, account.id).at("account").at("scheduledListing"),
            json({{"at", formatUtc(*parseUtc(at))}, {"stores", {"螃蟹·px"}}}));

  const auto task = newestTask(browser);
  testing::answerBody(browser.post(
      "/api/v1/platform-tasks/" + task.value("id", "") + "/actions/cancel", json::object()));
  const auto listing = listingIn(browser, account.id, px_);
  // The listing is created together with the scheduled push. Cancelling keeps it as withdrawn,
  // with a reason and a time, and does not remove it.
  EXPECT_EQ(listing.value("withdrawReason", ""), "取消上架");
  EXPECT_TRUE(listing.contains("withdrawnAt"));
  EXPECT_EQ(accountStatus(browser, account.id), "待上架");
  // Nothing to take down for an account that never went on sale.
  const auto delist = distribute(browser, {{"action", "delist"}, {"accountIds", {account.id}}});
  // The refusal comes as a failure entry inside a normal answer, with no task created, so one
  // unsuitable account need not stop a larger request.
  EXPECT_EQ(delist.at("tasks"), json::array());
  EXPECT_EQ(delist.at("failures").at(0).value("reason", ""), "只有已上架的账号可以下架");
}

TEST_F(ListingsHttpTest, MissingDataIsReportedPerStoreAndBlocksOnlyThatStore) {
  auto browser = admin();
  auto account = seedAccount();
  {
    auto connection = app_->database().connect();
    store::ChannelAccountStore stores(*connection, tenant_);
    auto record = *stores.find(pz_);
    // The phone is cleared for 盼之 alone. The other store keeps its own, so any effect on it would
    // show up in the push below.
    record.sellerPhone.clear();
    stores.update(record);
  }
  const auto check = testing::answerBody(
      browser.post(kAccounts + "/distribute-check", {{"accountIds", {account.id}}}));
  // The items follow the order in which the stores were seeded, so index 1 is the 盼之 store.
  const auto& problems = check.at("items").at(1).at("problems");
  ASSERT_EQ(problems.size(), 1U);
  // The store mark says that the missing value belongs to the store's settings. The hint adds that
  // a seller phone on the account would take precedence.
  EXPECT_EQ(problems.at(0).at("fields"),
            json({{{"label", "联系手机号"},
                   {"hint", "发布商品必填，账号资料填了卖家手机时以账号为准"},
                   {"store", true}}}));
  // Both stores are asked for, but the task counts one item: the complete store is pushed and the
  // other is left out.
  const auto answer = distribute(
      browser, {{"action", "list"}, {"accountIds", {account.id}}, {"storeIds", {px_, pz_}}});
  EXPECT_EQ(answer.at("tasks"), json({{{"total", 1}}}));
  // The partial mark separates this from an account that was refused altogether: the same account
  // is also in the task above.
  EXPECT_EQ(
      answer.at("failures"),
      json({{{"number", account.number}, {"reason", "pz资料不全，未上架"}, {"partial", true}}}));
}

}  // namespace
}  // namespace lx
