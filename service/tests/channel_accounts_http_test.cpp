// Stores over HTTP against the sandbox platform: signed in through a login machine with the
// saved credentials, inspected (a session that ended is marked expired with a notice and signed
// in again), imported from a pasted cURL (a dry run stores nothing, a second import refreshes
// the same store), switched off (its queued items stop), deleted only when nothing refers to
// it; and secrets never in an answer or the log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <thread>

#include "app/application.h"
#include "channel_accounts/store_sign_in.h"
#include "common/clock.h"
#include "platform_tasks/task_engine.h"
#include "store/channel_account_store.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/sandbox_process.h"
#include "tests/seeding.h"
#include "tests/stand_in_machine.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using namespace std::chrono;
using nlohmann::json;
using testing::Browser;

// Runs the whole service in process against a sandbox of two selling platforms and drives its
// store endpoints with signed-in browsers. SetUp builds and seeds a fresh service for each test,
// while the helpers give a browser, a login machine, a store looked up by id or a cURL with a live
// session. The tests reach past HTTP in places: they steer the sandbox's sessions, call the
// inspection directly and write rows through the stores. Those shortcuts stand in for time passing
// or for work queued elsewhere, and the results are then mostly read back over HTTP.
class ChannelAccountsHttpTest : public ::testing::Test {
 protected:
  // The order matters: the sandbox addresses must be in the settings before the Application is
  // built from them, and the port must be bound before any browser is opened on it. Seeding comes
  // last because it needs the running app and its tenant.
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    settings_.relayThroughAgent = true;
    settings_.platformUrls = {{"pangxie", sandbox_.baseUrl("pangxie")},
                              {"panzhi", sandbox_.baseUrl("panzhi")}};
    app_ = std::make_unique<Application>(settings_, log_.log(), systemClock());
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
    tenant_ = testing::seedTenant(*app_, "甲商行");
    testing::seedMember(*app_, tenant_, testing::seedUser(*app_, "admin.a"), true);
    // This employee holds a single permission, which the tests use to tell reading stores from
    // changing, importing or syncing them.
    testing::seedEmployee(*app_, tenant_, "viewer.a", {"platforms.view"});
  }

  Browser admin() { return testing::signedInBrowser(port_, "admin.a", testing::kSeedPassword); }

  std::unique_ptr<testing::StandInMachine> startMachine() {
    auto browser = admin();
    const auto token =
        testing::answerBody(
            browser.post("/api/v1/agents/sessions", {{"deviceName", "前台电脑"}, {"version", "1"}}),
            201)
            .value("token", "");
    return std::make_unique<testing::StandInMachine>(port_, token);
  }

  // Searches the list answer, so it also proves the store is listed. An unknown id gives a null
  // json, and calling value() on that throws, so a vanished store can't pass as one with an empty
  // field.
  json storeById(Browser& browser, const std::string& id) {
    const auto list = testing::answerBody(browser.get("/api/v1/channel-accounts"));
    for (const auto& item : list.at("items")) {
      if (item.value("id", "") == id) return item;
    }
    return json();
  }

  // Polls until the store's status is `status` (the sign-in job runs every 2 s).
  json waitForStatus(Browser& browser, const std::string& id, const std::string& status) {
    json store;
    // 100 tries with 100 ms between them make at least 10 seconds, room for several rounds of the
    // 2-second job.
    for (int i = 0; i < 100; ++i) {
      store = storeById(browser, id);
      if (store.value("connectionStatus", "") == status) return store;
      std::this_thread::sleep_for(milliseconds(100));
    }
    // ADD_FAILURE doesn't stop the test: the caller gets the last state seen and goes on with it.
    ADD_FAILURE() << "still " << store.dump();
    return store;
  }

  // Signs the demo seller in directly, without a machine, and writes the resulting headers the way
  // a browser copies them. The session is a real one in the sandbox, so the text works only until
  // that session is expired.
  std::string curlOf(const std::string& platform) {
    const auto seller = testing::SandboxProcess::demoSeller(platform);
    platform_gateway::DirectTransport direct;
    const auto& dialect = app_->services().gateway.dialect(platform);
    const auto session = dialect.signIn(direct, seller.at("account"), seller.at("password"));
    std::string curl = "curl '" + sandbox_.baseUrl(platform) + "/api/anything' \\\n";
    for (const auto& [name, value] : session.headers)
      curl += "  -H '" + name + ": " + value + "' \\\n";
    return curl + "  --compressed";
  }

  // Members are built from top to bottom and destroyed in reverse. The sandbox needs the
  // directory's path, the app uses the log, and the serving object refers to the app, so each must
  // stay below what it depends on.
  testing::TempDir dir_;
  testing::SandboxProcess sandbox_{dir_.path()};
  Settings settings_;
  testing::CapturedLog log_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
  std::string tenant_;
};

TEST_F(ChannelAccountsHttpTest, AStoreSignsInThroughTheMachineAndIsSignedInAgainWhenItExpires) {
  auto browser = admin();
  const auto seller = testing::SandboxProcess::demoSeller("pangxie");
  const std::string password = seller.at("password");
  const auto created = testing::answerBody(
      browser.post("/api/v1/channel-accounts", {{"channelCode", "pangxie"},
                                                {"accountType", "personal"},
                                                {"subAccountId", "sub-1"},
                                                {"storeName", "一店"},
                                                {"loginAccount", seller.at("account")},
                                                {"password", password},
                                                {"distribution", {{"ratio", 120}}}}),
      201);
  const auto id = created.value("id", "");
  EXPECT_EQ(created.value("connectionStatus", ""), "connecting");
  EXPECT_EQ(created.value("subAccountId", "x"), "");  // a personal store has no sub-account
  EXPECT_TRUE(created.value("credentialBound", false));
  EXPECT_EQ(created.value("loginAccountMasked", ""), "dem****xie");
  EXPECT_EQ(created.at("distribution").value("ratio", 0), 120);
  // The request sent only a ratio, so the 3 seconds are the default filled in for a missing
  // interval.
  EXPECT_EQ(created.at("distribution").value("intervalSeconds", 0), 3);

  // No machine online: the store waits.
  std::this_thread::sleep_for(milliseconds(2500));
  // The 2.5-second wait is longer than the job's 2-second period, so a round has had time to run
  // and still left the store alone.
  EXPECT_EQ(storeById(browser, id).value("connectionStatus", ""), "connecting");

  // Kept in a variable until the test ends, because the store has to sign in a second time further
  // down.
  auto machine = startMachine();
  auto store = waitForStatus(browser, id, "verified");
  EXPECT_FALSE(store.value("externalUserId", "").empty());
  EXPECT_GT(machine->relayed(), 0);

  // The platform ends the session: the inspection marks the store expired, leaves a notice and
  // signs it in again with the saved credentials.
  sandbox_.control("POST", "/_control/sessions/pangxie/expire",
                   {{"account", seller.at("account")}});
  // Logins are refused before the inspection runs. Otherwise it could sign the store in again in
  // the same call, as the second inspection does, and "expired" would never be seen.
  sandbox_.control("PUT", "/_control/sellers/pangxie/" + seller.at("account").get<std::string>(),
                   {{"refusedLogin", true}});
  // Called directly, so the result can be read as soon as it returns, with no polling.
  channel_accounts::inspectStore(app_->services(), {tenant_, id});
  store = storeById(browser, id);
  EXPECT_EQ(store.value("connectionStatus", ""), "expired");
  EXPECT_FALSE(store.value("loginError", "").empty());
  {
    auto connection = app_->database().connect();
    const auto notices = store::listNotifications(*connection, tenant_);
    // ASSERT rather than EXPECT, since front() on an empty list would be undefined.
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices.front().kind, "store-expired");
    EXPECT_NE(notices.front().body.find("一店"), std::string::npos);
  }
  sandbox_.control("PUT", "/_control/sellers/pangxie/" + seller.at("account").get<std::string>(),
                   {{"refusedLogin", false}});
  {
    // Looked at again at the next inspection.
    auto connection = app_->database().connect();
    store::ChannelAccountStore stores(*connection, tenant_);
    auto record = stores.find(id);
    // Backdating the check just made lets the store count as long unchecked, so the test needn't
    // wait for the next one to fall due.
    record->checkedAt = "2000-01-01T00:00:00.000Z";
    stores.update(*record);
  }
  channel_accounts::inspectStore(app_->services(), {tenant_, id});
  EXPECT_EQ(storeById(browser, id).value("connectionStatus", ""), "verified");

  // Neither the password nor the session ever shows in an answer or the log.
  const auto answered = testing::answerBody(browser.get("/api/v1/channel-accounts")).dump();
  // Read at the very end, so the log covers the first login, the refused one and the repeat.
  const auto logged = log_.text();
  // The session is searched for by its cookie name, because the test never learns its value.
  for (const auto& secret : {password, std::string("px_session")}) {
    EXPECT_EQ(answered.find(secret), std::string::npos) << secret;
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
  }
}

TEST_F(ChannelAccountsHttpTest, ASessionImportIsCheckedFirstAndMakesOneStorePerPlatformUser) {
  auto browser = admin();
  const auto curl = curlOf("panzhi");
  const json request{{"channelCode", "panzhi"},
                     {"accountType", "personal"},
                     {"curl", curl},
                     {"storeName", "盼之一店"},
                     {"dryRun", true}};
  const auto checked =
      testing::answerBody(browser.post("/api/v1/channel-accounts/session-import", request));
  const auto externalUserId = checked.value("externalUserId", "");
  EXPECT_FALSE(externalUserId.empty());
  // The default of -1 keeps a missing total from passing as the expected 0.
  EXPECT_EQ(testing::answerBody(browser.get("/api/v1/channel-accounts")).value("total", -1), 0);

  auto real = request;
  real["dryRun"] = false;
  const auto first =
      testing::answerBody(browser.post("/api/v1/channel-accounts/session-import", real), 201);
  EXPECT_EQ(first.value("externalUserId", ""), externalUserId);
  EXPECT_EQ(first.value("channelName", ""), "盼之");
  // The same text again answers 200 instead of 201: the platform user already has a store, so that
  // one is refreshed and keeps its id.
  const auto second =
      testing::answerBody(browser.post("/api/v1/channel-accounts/session-import", real), 200);
  EXPECT_EQ(second.value("id", ""), first.value("id", ""));
  const auto list = testing::answerBody(browser.get("/api/v1/channel-accounts"));
  ASSERT_EQ(list.value("total", 0), 1);
  const auto& store = list.at("items").at(0);
  EXPECT_EQ(store.value("connectionStatus", ""), "verified");
  EXPECT_EQ(store.value("accountType", ""), "merchant");  // only 螃蟹 has personal stores
  // An import brings a session but no password, so there are no saved credentials. The default of
  // true makes a missing field fail.
  EXPECT_FALSE(store.value("credentialBound", true));

  // Refused: nothing pasted, another host, an ended session; a viewer may not import.
  const auto refused = [&](const json& body, int status) {
    auto sent = request;
    sent.update(body);
    const auto answer = browser.post("/api/v1/channel-accounts/session-import", sent);
    EXPECT_EQ(answer ? answer->status : 0, status) << body.dump();
    return answer ? json::parse(answer->body, nullptr, false).value("message", "") : "";
  };
  EXPECT_EQ(refused({{"curl", "  "}}, 400), "请粘贴登录态 cURL");
  EXPECT_NE(
      refused({{"curl", "curl 'http://10.0.0.1:9/x' -H 'X-Pz-Token: t'"}}, 400).find("不是盼之"),
      std::string::npos);
  // Comes after every case that needs a live session, as the pasted text is dead from here on.
  sandbox_.control("POST", "/_control/sessions/panzhi/expire",
                   {{"account", testing::SandboxProcess::demoSeller("panzhi").at("account")}});
  // The empty object changes nothing in the request, so the ended session alone causes the
  // refusal.
  EXPECT_EQ(refused(json::object(), 400), "登录态已失效，请在浏览器重新登录后再复制");
  auto viewer = testing::signedInBrowser(port_, "viewer.a", testing::kSeedPassword);
  // The cURL is already dead, yet the answer is 403 and not 400: the permission is checked before
  // the paste.
  const auto forbidden = viewer.post("/api/v1/channel-accounts/session-import", request);
  EXPECT_EQ(forbidden ? forbidden->status : 0, 403);
}

TEST_F(ChannelAccountsHttpTest, SwitchingOffStopsQueuedWorkAndOnlyUnusedStoppedStoresGo) {
  auto browser = admin();
  const auto create = [&](const json& body) {
    return testing::answerBody(browser.post("/api/v1/channel-accounts", body), 201).value("id", "");
  };
  const auto busy = create({{"channelCode", "pangxie"}, {"notes", "有任务"}});
  const auto idle = create({{"channelCode", "panzhi"}, {"notes", "空店"}});
  // Without credentials a new store starts as "unverified", not "connecting" as in the sign-in
  // test.
  EXPECT_EQ(storeById(browser, busy).value("connectionStatus", ""), "unverified");
  {
    // The task is written through the engine in one transaction. The account ids belong to no real
    // account; only the queued items matter here.
    auto connection = app_->database().connect();
    store::Transaction transaction(*connection);
    platform_tasks::NewTask task;
    task.type = platform_tasks::TaskType::Withdraw;
    task.createdBy = "admin.a";
    platform_tasks::NewStoreTask part{busy, "pangxie", "螃蟹", minutes(0), {}};
    for (const auto* account : {"account-1", "account-2"}) {
      platform_tasks::NewTaskItem item;
      item.accountId = account;
      part.items.push_back(item);
    }
    task.stores.push_back(part);
    platform_tasks::createTask(*connection, tenant_, task, systemClock()());
    transaction.commit();
  }

  // The inventory sync's list says which stores have a sync queued.
  {
    auto connection = app_->database().connect();
    store::Transaction transaction(*connection);
    platform_tasks::NewTask sync;
    sync.type = platform_tasks::TaskType::SyncAccounts;
    sync.createdBy = "admin.a";
    platform_tasks::NewStoreTask part{busy, "pangxie", "螃蟹", minutes(0), {}};
    platform_tasks::NewTaskItem item;
    // A sync concerns the store as a whole, so its item names no account.
    item.accountId = "";
    part.items.push_back(item);
    sync.stores.push_back(part);
    platform_tasks::createTask(*connection, tenant_, sync, systemClock()());
    transaction.commit();
  }
  const auto syncList = testing::answerBody(browser.get("/api/v1/account-sync/stores")).at("items");
  ASSERT_EQ(syncList.size(), 2U);
  EXPECT_EQ(syncList.at(0).value("syncStatus", ""), "排队");
  EXPECT_EQ(syncList.at(0).value("channelName", ""), "螃蟹");
  EXPECT_FALSE(syncList.at(0).contains("distribution"));
  // An empty status means nothing is queued; the "?" default tells that apart from a missing
  // field.
  EXPECT_EQ(syncList.at(1).value("syncStatus", "?"), "");

  // Field rules, the fixed platform, the write-only credentials.
  const auto status = [&](const httplib::Result& answer) { return answer ? answer->status : 0; };
  // Only a different platform is refused: the later patches send the store's own code and pass.
  EXPECT_EQ(status(browser.patch("/api/v1/channel-accounts/" + busy, {{"channelCode", "panzhi"}})),
            400);
  EXPECT_EQ(status(browser.patch("/api/v1/channel-accounts/" + busy, {{"contactQq", "0123"}})),
            400);
  // From 10 to 10 is an empty range, since the upper border isn't part of it.
  EXPECT_EQ(
      status(browser.patch(
          "/api/v1/channel-accounts/" + busy,
          {{"distribution", {{"priceRanges", {{{"min", "10"}, {"max", "10"}, {"ratio", 100}}}}}}})),
      400);
  EXPECT_EQ(status(browser.post("/api/v1/channel-accounts", {{"storeName", "无平台"}})), 400);

  // Deleting needs a switched-off store without tasks.
  EXPECT_EQ(status(browser.del("/api/v1/channel-accounts/" + idle)), 409);
  const auto off = testing::answerBody(
      browser.patch("/api/v1/channel-accounts/" + busy,
                    {{"channelCode", "pangxie"}, {"enabled", false}, {"notes", "有任务"}}));
  EXPECT_FALSE(off.value("enabled", true));
  {
    auto connection = app_->database().connect();
    store::PlatformTaskStore tasks(*connection, tenant_);
    const auto cancelled = tasks.storeItems(busy, "已取消");
    ASSERT_EQ(cancelled.size(), 3U);  // two take-downs and the sync
    EXPECT_EQ(cancelled.front().message, "店铺已停用");
  }
  // Switched off now, but still refused: cancelled items remain as records that refer to the
  // store.
  const auto refused = browser.del("/api/v1/channel-accounts/" + busy);
  EXPECT_EQ(status(refused), 409);
  EXPECT_EQ(json::parse(refused->body).value("message", ""),
            "有上架、任务或同步记录的店铺只能停用");
  testing::answerBody(browser.patch("/api/v1/channel-accounts/" + idle,
                                    {{"channelCode", "panzhi"}, {"enabled", false}}));
  // The same call gave 409 before; only the switch has changed since.
  EXPECT_EQ(status(browser.del("/api/v1/channel-accounts/" + idle)), 204);
  EXPECT_EQ(
      testing::answerBody(browser.get("/api/v1/channel-accounts?keyword=有任务")).value("total", 0),
      1);
  EXPECT_EQ(testing::answerBody(browser.get("/api/v1/channel-accounts?channelCode=panzhi"))
                .value("total", -1),
            0);

  auto viewer = testing::signedInBrowser(port_, "viewer.a", testing::kSeedPassword);
  EXPECT_EQ(status(viewer.get("/api/v1/channel-accounts")), 200);
  EXPECT_EQ(status(viewer.get("/api/v1/account-sync/stores")), 403);
  // The viewer may read the list, but neither the sync list nor a change to a store is open to
  // them.
  EXPECT_EQ(status(viewer.patch("/api/v1/channel-accounts/" + busy, {{"enabled", true}})), 403);
}

}  // namespace
}  // namespace lx
