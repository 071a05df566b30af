// The task center over HTTP: lists with their filters and positions, the change feed, the
// detail, steering per task type and permission, and the runner driving items through runs that
// succeed, fail and wait at their gates.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "platform_tasks/task_engine.h"
#include "store/game_account_store.h"
#include "store/membership_store.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/seeding.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using namespace std::chrono;
using nlohmann::json;
using platform_tasks::ItemOutcome;
using platform_tasks::NewTask;
using platform_tasks::TaskType;
using testing::Browser;

// Tests create tasks directly in the database, then watch and steer them over HTTP while the
// application's jobs work in the background. Time comes from a manual clock, so pauses and retries
// pass as fast as a test advances it. A test that needs work done registers a callback in
// taskRunners, moves the clock, wakes the jobs and polls the task's detail until the expected
// state shows. Callbacks run beside the test, so what they share with it is atomic or guarded by a
// mutex.
const std::string kTasks = "/api/v1/platform-tasks";

// Holds two tenants with one seeded member each, so that a test can check that one tenant's tasks
// stay hidden from the other.
class PlatformTasksHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    // The application takes its time from clock_, so a test decides when a pause or a retry falls
    // due.
    app_ = std::make_unique<Application>(settings_, log_.log(), clock_.clock());
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
    tenantA_ = testing::seedTenant(*app_, "甲商行");
    tenantB_ = testing::seedTenant(*app_, "乙商行");
    testing::seedMember(*app_, tenantA_, testing::seedUser(*app_, "admin.a"), true);
    testing::seedMember(*app_, tenantB_, testing::seedUser(*app_, "admin.b"), true);
    // The engine is tried with runners of each test's own; without one, items wait.
    for (const auto type :
         {TaskType::List, TaskType::Withdraw, TaskType::Renovate, TaskType::Sync}) {
      app_->services().taskRunners.remove(type);
    }
  }

  // Serving refers to the application and therefore stops first. Both are gone while the clock,
  // log and settings the application was built with still exist.
  void TearDown() override {
    serving_.reset();
    app_.reset();
  }

  // Employees are made in tenant A only, with exactly the permission keys given, so a test can
  // leave out the one it wants to see missed.
  void employee(const std::string& username, const std::vector<std::string>& keys) {
    testing::seedEmployee(*app_, tenantA_, username, keys);
  }

  // Inserts the account through the store rather than over HTTP and returns its id. The number
  // comes from the store's own sequence and is kept in numbers_, because answers and keyword
  // searches use the number, not the id.
  std::string account(const std::string& tenantId) {
    auto connection = app_->database().connect();
    store::GameAccountStore store(*connection, tenantId);
    game_accounts::GameAccount a;
    a.id = newId();
    a.tenantId = tenantId;
    a.number = store.nextNumber();
    a.gameId = "game-1";
    a.loginAccount = "login-" + a.number;
    a.createdBy = "seed";
    a.createdAt = a.updatedAt = testing::appNow(*app_);
    store.insert(a);
    numbers_[a.id] = a.number;
    return a.id;
  }

  // A task of `type` in the stores given, one item per account and store.
  std::string task(const std::string& tenantId, TaskType type,
                   const std::vector<std::string>& stores, const std::vector<std::string>& accounts,
                   std::optional<TimePoint> scheduledAt = {}) {
    NewTask task;
    task.type = type;
    task.createdBy = "admin.a";
    task.scheduledAt = scheduledAt;
    for (const auto& storeName : stores) {
      platform_tasks::NewStoreTask part;
      part.channelId = "store-" + storeName;
      // Only 盼之店 maps to panzhi; any other name becomes a pangxie store. The channel name puts the
      // platform before the store, as in 螃蟹·螃蟹店.
      part.channelCode = storeName == "盼之店" ? "panzhi" : "pangxie";
      // Several tasks in one test may name the same store, so this runs again for an id that is
      // already there.
      testing::seedStore(*app_, tenantId, part.channelId, part.channelCode);
      part.channelName = (storeName == "盼之店" ? "盼之·" : "螃蟹·") + storeName;
      // Two stores and two accounts give four items; an empty account list gives a store part
      // without items, as the goods read needs.
      for (const auto& id : accounts) part.items.push_back({id, "listing-" + id, {}, {}, {}});
      task.stores.push_back(part);
    }
    auto connection = app_->database().connect();
    // The commit must come before the id is returned: requests are answered over other
    // connections, which would not see an uncommitted task.
    store::Transaction transaction(*connection);
    const auto record = platform_tasks::createTask(*connection, tenantId, task, clock_.now());
    transaction.commit();
    return record.id;
  }

  Browser signedIn(const std::string& username) {
    return testing::signedInBrowser(port_, username, testing::kSeedPassword);
  }

  // Moves the clock on and lets the runner look, until `done` holds (or about 4 s passed).
  json runUntil(Browser& browser, const std::string& id,
                const std::function<bool(const json&)>& done, seconds step = seconds(1)) {
    // The state is checked before the clock moves, so a condition that already holds costs no
    // time. 200 rounds of 20 ms make the 4 s of real time, while the clock moves up to 200 steps:
    // 200 s by default. On a timeout the test is marked failed, but the last detail is still
    // returned and the caller goes on with it.
    json detail;
    for (int i = 0; i < 200; ++i) {
      detail = testing::answerBody(browser.get(kTasks + "/" + id));
      if (done(detail)) return detail;
      // The clock moves before the wake-up so that the woken jobs already see the new time; the
      // short sleep then gives them real time to work.
      clock_.advance(step);
      app_->jobs().wake();
      std::this_thread::sleep_for(milliseconds(20));
    }
    ADD_FAILURE() << "never reached: " << detail.dump();
    return detail;
  }

  // Keeps the order of the answer, so comparing the result checks the sorting as well as the
  // selection.
  static std::vector<std::string> ids(const json& list) {
    std::vector<std::string> found;
    for (const auto& row : list.at("items")) found.push_back(row.value("id", ""));
    return found;
  }

  testing::TempDir dir_;
  testing::CapturedLog log_;
  Settings settings_;
  ManualClock clock_;  // starts at the real time: sign-ins seal the real time
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
  std::string tenantA_;
  std::string tenantB_;
  // Account id to account number, filled by account().
  std::map<std::string, std::string> numbers_;
};

TEST_F(PlatformTasksHttpTest, ListsFilterAndPlaceTheirAnswerWhileOtherTenantsSeeNothing) {
  const auto first = account(tenantA_);
  const auto second = account(tenantA_);
  const auto listing = task(tenantA_, TaskType::List, {"螃蟹店", "盼之店"}, {first, second});
  // Moving the clock gives each task its own creation time, so that newest first is a definite
  // order.
  clock_.advance(seconds(1));
  const auto withdrawal = task(tenantA_, TaskType::Withdraw, {"螃蟹店"}, {first});
  clock_.advance(seconds(1));
  // Planned 90 minutes ahead of the clock, which never gets that far in this test; the task stays
  // scheduled.
  const auto scheduled =
      task(tenantA_, TaskType::List, {"盼之店"}, {second}, clock_.now() + minutes(90));
  const auto foreign = task(tenantB_, TaskType::List, {"螃蟹店"}, {account(tenantB_)});

  auto admin = signedIn("admin.a");
  const auto all = testing::answerBody(admin.get(kTasks));
  EXPECT_EQ(ids(all), (std::vector<std::string>{scheduled, withdrawal, listing}));
  EXPECT_EQ(all.value("total", 0), 3);
  EXPECT_EQ(all.value("scheduled", 0), 1);
  // The fallback is the opposite of the expected value, so a missing field fails too.
  EXPECT_EQ(all.value("waitingAgent", true), false);
  EXPECT_GE(all.value("cursor", 0), 3);

  // The last row is the oldest task, the tenant's first, hence the code T000001.
  const auto& row = all.at("items").at(2);
  EXPECT_EQ(row.value("code", ""), "T000001");
  EXPECT_EQ(row.value("type", ""), "上架");
  EXPECT_EQ(row.value("status", ""), "排队");
  EXPECT_EQ(row.value("accountTotal", 0), 2);
  // Counts are per item, two accounts in two stores making 4, while accountTotal counts each
  // account once and gives 2.
  EXPECT_EQ(row.at("counts"), json({{"排队", 4}}));
  // The fallback "?" tells an empty name that was sent from a field left out.
  EXPECT_EQ(row.value("channelName", "?"), "");  // two stores
  ASSERT_EQ(row.at("channels").size(), 2U);
  EXPECT_EQ(row.at("channels").at(1).value("channelName", ""), "盼之·盼之店");
  EXPECT_EQ(row.at("channels").at(1).at("counts"), json({{"排队", 2}}));
  EXPECT_EQ(row.at("items").at(0).value("number", ""), numbers_[first]);
  EXPECT_EQ(all.at("items").at(1).value("channelName", ""), "螃蟹·螃蟹店");

  // The channel filter takes the platform code, not a store's id. A keyword matches an account
  // number inside the task as well as the task's own code. The scheduled task also counts as
  // pending and active, and with a page size of 1 only the newest match comes back.
  const struct {
    std::string query;
    std::vector<std::string> expected;
  } filters[] = {
      {"?type=下架", {withdrawal}},
      {"?channelId=panzhi", {scheduled, listing}},
      {"?scheduled=1", {scheduled}},
      {"?pending=1&pageSize=1", {scheduled}},
      {"?active=1&type=上架", {scheduled, listing}},
      {"?status=成功", {}},
      {"?keyword=" + numbers_[first], {withdrawal, listing}},
      {"?keyword=T000002", {withdrawal}},
      {"?keyword=100%25", {}},  // a LIKE wildcard is only a character
  };
  for (const auto& filter : filters) {
    EXPECT_EQ(ids(testing::answerBody(admin.get(kTasks + filter.query))), filter.expected)
        << filter.query;
  }
  // Unknown names and malformed values are refused, not ignored; ignoring them would silently
  // return the unfiltered list.
  for (const auto* bad : {"?type=清仓", "?status=待人工", "?pending=yes", "?pageSize=0"}) {
    EXPECT_EQ(admin.get(kTasks + bad)->status, 400) << bad;
  }

  // The detail has every item and the games; another tenant's task is unknown.
  const auto detail = testing::answerBody(admin.get(kTasks + "/" + listing));
  // Both accounts belong to game-1, so four items need just one game entry.
  EXPECT_EQ(detail.at("items").size(), 4U);
  EXPECT_EQ(detail.at("games").size(), 1U);
  EXPECT_EQ(admin.get(kTasks + "/" + foreign)->status, 404);
  EXPECT_EQ(admin.post(kTasks + "/" + foreign + "/actions/cancel", json::object())->status, 404);
  auto other = signedIn("admin.b");
  EXPECT_EQ(ids(testing::answerBody(other.get(kTasks))), std::vector<std::string>{foreign});
}

TEST_F(PlatformTasksHttpTest, TheFeedSendsUpdatesRemovalsAndNewTasksSinceItsCursor) {
  const auto first = account(tenantA_);
  const auto shown = task(tenantA_, TaskType::List, {"螃蟹店"}, {first});
  clock_.advance(seconds(1));
  const auto leaving = task(tenantA_, TaskType::Withdraw, {"螃蟹店"}, {first});
  auto admin = signedIn("admin.a");
  // The list answer supplies the cursor from which the feed is then asked to continue.
  const auto list = testing::answerBody(admin.get(kTasks + "?pending=1"));
  const auto cursor = list.value("cursor", 0);

  // Nothing changed: nothing to send.
  const std::string known = shown + ":1," + leaving + ":1";
  auto quiet = testing::answerBody(
      admin.get(kTasks + "/changes?pending=1&known=" + known + "&since=" + std::to_string(cursor)));
  EXPECT_EQ(quiet.at("items"), json::array());
  // The total still covers the whole view even when no row is sent.
  EXPECT_EQ(quiet.value("total", 0), 2);

  // One shown task is cancelled (it leaves the in-progress view), a new one is made.
  testing::answerBody(admin.post(kTasks + "/" + leaving + "/actions/cancel", json::object()));
  clock_.advance(seconds(1));
  const auto fresh = task(tenantA_, TaskType::Renovate, {"螃蟹店"}, {first});
  // The same known list and cursor are sent again. The task missing from known comes back as new,
  // the one that left the filter as a removal, and the untouched one not at all.
  auto changes = testing::answerBody(
      admin.get(kTasks + "/changes?pending=1&known=" + known + "&since=" + std::to_string(cursor)));
  ASSERT_EQ(changes.at("items").size(), 2U) << changes.dump();
  EXPECT_EQ(changes.at("items").at(0).value("type", ""), "new");
  EXPECT_EQ(changes.at("items").at(0).value("key", ""), fresh);
  EXPECT_EQ(changes.at("items").at(0).at("data").value("type", ""), "翻新");
  // The exact comparison shows that a removal carries no data.
  EXPECT_EQ(changes.at("items").at(1), json({{"key", leaving}, {"type", "remove"}}));
  EXPECT_GT(changes.value("cursor", 0), cursor);

  // Without the filter the cancelled task is an update with its new version.
  changes = testing::answerBody(admin.get(kTasks + "/changes?known=" + known + "," + fresh +
                                          ":1&since=" + std::to_string(cursor + 100)));
  ASSERT_EQ(changes.at("items").size(), 1U) << changes.dump();
  EXPECT_EQ(changes.at("items").at(0).value("type", ""), "update");
  EXPECT_EQ(changes.at("items").at(0).at("data").value("status", ""), "已取消");
  EXPECT_EQ(changes.at("items").at(0).at("data").value("version", 0), 2);

  // In turn: an id given twice, no version, a second colon, and a negative version.
  for (const auto* bad : {"a:1,a:2", "abc", "x:1:2", "x:-1"}) {
    EXPECT_EQ(admin.get(kTasks + "/changes?known=" + bad)->status, 400) << bad;
  }
  EXPECT_EQ(admin.get(kTasks + "/changes?since=-1")->status, 400);
}

TEST_F(PlatformTasksHttpTest, SteeringFollowsTheTypesPermissionAndTheItemsStates) {
  // The lister may create listings but holds no right for withdrawals or goods reads, so the same
  // cancel request succeeds or fails by the task's type.
  employee("lister", {"account.view", "account.listing-create"});
  employee("reviewer", {"account.view", "account.listing-create", "account.listing-review"});
  const auto first = account(tenantA_);
  const auto second = account(tenantA_);
  const auto listing = task(tenantA_, TaskType::List, {"螃蟹店"}, {first, second});
  const auto withdrawal = task(tenantA_, TaskType::Withdraw, {"螃蟹店"}, {first});
  // This type works on a store as a whole, so the task is made without accounts and has no items
  // to pick.
  const auto sync = task(tenantA_, TaskType::SyncAccounts, {"螃蟹店"}, {});

  auto lister = signedIn("lister");
  auto reviewer = signedIn("reviewer");
  EXPECT_EQ(lister.post(kTasks + "/" + withdrawal + "/actions/cancel", json::object())->status,
            403);
  EXPECT_EQ(lister.post(kTasks + "/" + sync + "/actions/cancel", json::object())->status, 403);
  // Nothing failed yet: no retry.
  EXPECT_EQ(lister.post(kTasks + "/" + listing + "/actions/retry", json::object())->status, 409);

  const auto detail = testing::answerBody(lister.get(kTasks + "/" + listing));
  const auto storeTask = detail.at("channels").at(0).value("taskId", "");
  // An account may appear in several stores, so an item is picked by the account together with the
  // store's own task id.
  const json one = {{"accountIds", {first}}, {"taskId", storeTask}};
  // A queued item of a signed-in store is not completed by hand; nor without the review right.
  json completion = one;
  completion["externalId"] = "PX-1";
  // The same body gets 403 from the lister and 409 from the reviewer: the permission is judged
  // before the item's state.
  EXPECT_EQ(lister.post(kTasks + "/" + listing + "/actions/complete", completion)->status, 403);
  EXPECT_EQ(reviewer.post(kTasks + "/" + listing + "/actions/complete", completion)->status, 409);

  const auto cancelled =
      testing::answerBody(lister.post(kTasks + "/" + listing + "/actions/cancel", one));
  // The task as a whole stays queued as long as one of its items is.
  EXPECT_EQ(cancelled.at("counts"), json({{"已取消", 1}, {"排队", 1}}));
  EXPECT_EQ(cancelled.value("status", ""), "排队");
  // The item is already cancelled, so repeating the request is a conflict and changes nothing.
  EXPECT_EQ(lister.post(kTasks + "/" + listing + "/actions/cancel", one)->status, 409);
  // An empty body addresses the whole task. Only the second item is left to cancel, and with it
  // the task ends and gets its finish time.
  const auto requeued =
      testing::answerBody(lister.post(kTasks + "/" + listing + "/actions/cancel", json::object()));
  EXPECT_EQ(requeued.value("status", ""), "已取消");
  EXPECT_FALSE(requeued.at("finishedAt").is_null());
  // Created at 1, raised to 2 by the first cancel and to 3 by this one; the refused requests in
  // between did not count.
  EXPECT_EQ(requeued.value("version", 0), 3);
  const json unknownItem = {{"accountIds", {"nobody"}}, {"taskId", storeTask}};
  // An account that is not in the task gives 404, unlike a known item in the wrong state, which
  // gives 409.
  EXPECT_EQ(lister.post(kTasks + "/" + listing + "/actions/retry", unknownItem)->status, 404);

  // A store's goods read stops as a whole and starts over as a whole.
  auto admin = signedIn("admin.a");
  EXPECT_EQ(testing::answerBody(admin.post(kTasks + "/" + sync + "/actions/cancel", json::object()))
                .value("status", ""),
            "已取消");
  const auto restarted =
      testing::answerBody(admin.post(kTasks + "/" + sync + "/actions/retry", json::object()));
  EXPECT_EQ(restarted.value("status", ""), "排队");
  // Starting over clears the finish time that the cancel had set.
  EXPECT_TRUE(restarted.at("finishedAt").is_null());
  EXPECT_TRUE(restarted.contains("unmatched"));
}

TEST_F(PlatformTasksHttpTest, ManualCompletionChecksTheProductNumberAndTheStoresLogin) {
  auto& runners = app_->services().taskRunners;
  // The gate's first field says whether the store is signed in, the second how long it pauses
  // between operations. With false the items are held back, the task stays queued and the store is
  // listed in waitingLoginStores.
  runners.storeGate = [](store::Connection&, const std::string&, const std::string&) {
    return std::optional(platform_tasks::StoreGate{false, seconds(0)});
  };
  runners.add(TaskType::List, [](const platform_tasks::ItemRun&) { return ItemOutcome{}; });
  const auto first = account(tenantA_);
  const auto listing = task(tenantA_, TaskType::List, {"螃蟹店"}, {first});
  auto admin = signedIn("admin.a");
  const auto waiting = runUntil(
      admin, listing, [](const json& detail) { return !detail.at("waitingLoginStores").empty(); });
  EXPECT_EQ(waiting.at("waitingLoginStores"), json({"螃蟹·螃蟹店"}));
  EXPECT_EQ(waiting.value("status", ""), "排队");

  const auto storeTask = waiting.at("channels").at(0).value("taskId", "");
  // Blank text and null both count as no number at all, and 101 characters is one over the limit.
  const struct {
    json externalId;
    int status;
    std::string message;
  } refused[] = {
      {"  ", 400, "请填写平台商品编号"},
      {nullptr, 400, "请填写平台商品编号"},
      {std::string(101, '9'), 400, "最多 100 个字符"},
  };
  for (const auto& entry : refused) {
    const json body = {
        {"accountIds", {first}}, {"taskId", storeTask}, {"externalId", entry.externalId}};
    const auto result = admin.post(kTasks + "/" + listing + "/actions/complete", body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, entry.status) << entry.externalId.dump();
    EXPECT_EQ(json::parse(result->body).value("message", ""), entry.message);
  }
  // The item is still queued, yet it can now be completed by hand because its store is not signed
  // in; with a signed-in store the same step is a conflict. The spaces around the product number
  // are dropped before it is kept.
  const json body = {{"accountIds", {first}},
                     {"taskId", storeTask},
                     {"externalId", " PX-9 "},
                     {"externalCode", "C-9"}};
  const auto done =
      testing::answerBody(admin.post(kTasks + "/" + listing + "/actions/complete", body));
  // The task's only item is done, so the whole task is too.
  EXPECT_EQ(done.value("status", ""), "成功");
  EXPECT_EQ(done.at("items").at(0).value("externalId", ""), "PX-9");
  EXPECT_EQ(done.at("items").at(0).value("externalCode", ""), "C-9");
}

TEST_F(PlatformTasksHttpTest, TheRunnerRetriesFailuresAndKeepsThemWithoutSecrets) {
  const auto first = account(tenantA_);
  const auto second = account(tenantA_);
  // Atomic because the runner callback counts while the test thread reads.
  std::atomic<int> calls{0};
  auto& runners = app_->services().taskRunners;
  // The first account's first start fails with a 502, then works; the second always fails.
  runners.add(TaskType::List, [&, first](const platform_tasks::ItemRun& run) {
    ++calls;
    // Attempts count from 1, so the first account fails once and succeeds on its second start; the
    // other account falls through to the failure each time.
    if (run.accountId == first && run.attempt > 1) {
      ItemOutcome outcome = ItemOutcome::succeeded("已提交");
      outcome.externalId = "PX-" + run.accountId.substr(0, 4);
      return outcome;
    }
    platform_tasks::Failure failure;
    failure.step = "发布商品";
    failure.message = "平台返回 502";
    failure.httpStatus = 502;
    // Secrets sit in four different places: the query string, a header, a field of the JSON body
    // and the response text. Each must be gone from what is stored.
    failure.request = {
        {"method", "POST"},
        {"url", "http://127.0.0.1:8788/pangxie/api/goods?token=abc&page=1"},
        {"headers", {{"Cookie", "px_session=s3cret"}, {"Accept", "application/json"}}},
        {"body", R"({"title":"号","gamePassword":"pw-123"})"}};
    failure.response = R"({"code":502,"session":"leaked"})";
    return ItemOutcome::failed(failure);
  });
  const auto listing = task(tenantA_, TaskType::List, {"螃蟹店"}, {first, second});
  auto admin = signedIn("admin.a");
  // Steps of 10 s let up to 2000 s pass on the clock in the same 4 s of real time, which leaves
  // room for the waits between tries.
  const auto detail = runUntil(
      admin, listing, [](const json& d) { return d.value("status", "") == "部分失败"; },
      seconds(10));
  EXPECT_EQ(detail.at("counts"), json({{"成功", 1}, {"失败", 1}}));
  EXPECT_FALSE(detail.at("finishedAt").is_null());
  const auto& failed = detail.at("items").at(1);
  EXPECT_EQ(failed.value("status", ""), "失败");
  ASSERT_EQ(failed.at("failures").size(), 3U);  // three tries in all
  const auto& stored = failed.at("failures").at(2);
  EXPECT_EQ(stored.value("attempt", 0), 3);
  EXPECT_EQ(stored.value("httpStatus", 0), 502);
  EXPECT_EQ(stored.value("step", ""), "发布商品");
  // Searching the whole dump covers every field of the stored failure, not only those that held a
  // secret.
  const auto text = stored.dump();
  for (const auto* secret : {"s3cret", "pw-123", "abc", "leaked"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  }
  // Harmless header values survive, so the stored request is still of use for finding the cause.
  EXPECT_NE(text.find("application/json"), std::string::npos);
  EXPECT_EQ(detail.at("items").at(0).value("status", ""), "成功");
  // Two starts for the first account and three for the second; one more would mean that a finished
  // item was started again.
  EXPECT_EQ(calls.load(), 5);

  // A retry of the failed item queues it again for three new tries.
  const json one = {{"accountIds", {second}}, {"taskId", failed.value("taskId", "")}};
  const auto requeued =
      testing::answerBody(admin.post(kTasks + "/" + listing + "/actions/retry", one));
  // One queued item is enough to take the task from 部分失败 back to 排队 and to clear its finish time,
  // although the other item has succeeded.
  EXPECT_EQ(requeued.value("status", ""), "排队");
  EXPECT_TRUE(requeued.at("finishedAt").is_null());
}

TEST_F(PlatformTasksHttpTest, ItemsWaitForTheLoginMachineAndTheStoresPause) {
  const auto first = account(tenantA_);
  const auto second = account(tenantA_);
  std::atomic<bool> online{false};
  auto& runners = app_->services().taskRunners;
  // The second field follows `online`, which the test switches while the application is running,
  // hence the atomic. As long as it is false, items wait and the list reports waitingAgent.
  runners.agentGate = [&](store::Connection&, const std::string&) {
    return platform_tasks::AgentGate{true, online.load()};
  };
  runners.storeGate = [](store::Connection&, const std::string&, const std::string&) {
    return std::optional(platform_tasks::StoreGate{true, seconds(30)});
  };
  std::vector<TimePoint> starts;
  std::mutex startsMutex;
  runners.add(TaskType::Withdraw, [&](const platform_tasks::ItemRun& run) {
    const std::lock_guard lock(startsMutex);
    // run.now is the manual clock's time, so the gap measured below does not depend on how fast
    // the machine is.
    starts.push_back(run.now);
    return ItemOutcome::succeeded();
  });
  const auto withdrawal = task(tenantA_, TaskType::Withdraw, {"螃蟹店"}, {first, second});
  auto admin = signedIn("admin.a");
  // There is no state to wait for here, so runUntil does not fit. Five wake-ups give the runner
  // its chances, and the item must still be queued afterwards.
  for (int i = 0; i < 5; ++i) {
    clock_.advance(seconds(1));
    app_->jobs().wake();
    std::this_thread::sleep_for(milliseconds(20));
  }
  const auto list = testing::answerBody(admin.get(kTasks));
  EXPECT_TRUE(list.value("waitingAgent", false));
  EXPECT_EQ(list.at("items").at(0).value("status", ""), "排队");

  online = true;
  // The default step of 1 s needs at least 30 rounds to get past the pause, well within the 200
  // available.
  const auto done =
      runUntil(admin, withdrawal, [](const json& d) { return d.value("status", "") == "成功"; });
  const std::lock_guard lock(startsMutex);
  ASSERT_EQ(starts.size(), 2U);
  // At least, not exactly, 30 s: the clock moves in steps, and the second start may come some
  // steps after the pause ends.
  EXPECT_GE(starts[1] - starts[0], seconds(30));  // the store's pause between operations
  EXPECT_FALSE(testing::answerBody(admin.get(kTasks)).value("waitingAgent", true));
}

}  // namespace
}  // namespace lx
