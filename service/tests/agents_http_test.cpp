// The login machine: its sign-up from a signed-in workspace, its token (the only key to its
// protocol, bound to its workspace and its user's rights), online while it polls, the commands
// leased to it alone, and the tasks that wait for it when platform requests go through it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <string>
#include <thread>

#include "app/application.h"
#include "common/clock.h"
#include "common/ids.h"
#include "platform_tasks/task_engine.h"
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
using testing::Browser;

// Runs the assembled application on a loopback port under a manual clock and drives it from two
// sides: as a signed-in browser, and as a login machine that presents a bearer token. SetUp seeds
// two tenants with an administrator apiece, plus a platform operator who belongs to neither, so
// that one workspace's machine can be checked against the other's. A test gets a token from
// machine() and passes it to asMachine() for the machine's side of the protocol. Time moves when a
// test advances clock_, so 30 seconds of silence cost no real waiting.
class AgentsHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    // Set before the Application is built from these settings, because the tests are about
    // platform requests that wait for a machine.
    settings_.relayThroughAgent = true;
    app_ = std::make_unique<Application>(settings_, log_.log(), clock_.clock());
    // The settings ask for port 0, so the real port is known only from bind(); each client below
    // needs it.
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
    tenantA_ = testing::seedTenant(*app_, "甲商行");
    tenantB_ = testing::seedTenant(*app_, "乙商行");
    adminA_ = testing::seedUser(*app_, "admin.a");
    testing::seedMember(*app_, tenantA_, adminA_, true);
    testing::seedMember(*app_, tenantB_, testing::seedUser(*app_, "admin.b"), true);
    testing::seedPlatformOperator(*app_, "agent.op", {"platform.agent"});
  }

  Browser signedIn(const std::string& username) {
    return testing::signedInBrowser(port_, username, testing::kSeedPassword);
  }

  // A machine signed up by `username`; its token.
  std::string machine(const std::string& username, const std::string& deviceName = "前台电脑") {
    // A new browser signs in for each machine, which keeps its session apart from the one a test
    // uses to look at the result. A missing token becomes an empty string here and shows up later,
    // where the token is used.
    auto browser = signedIn(username);
    const auto answer = testing::answerBody(
        browser.post("/api/v1/agents/sessions", {{"deviceName", deviceName}, {"version", "1.0.0"}}),
        201);
    return answer.value("token", "");
  }

  httplib::Result asMachine(const std::string& token, const std::string& method,
                            const std::string& path, const json& body = json::object()) {
    // A bare client carries no cookies, so the bearer token is the only credential and no browser
    // session can make the call pass.
    httplib::Client client("127.0.0.1", port_);
    const httplib::Headers headers{{"Authorization", "Bearer " + token}};
    // GET ignores `body`; any other method name is sent as a POST with JSON, which is {} by
    // default.
    if (method == "GET") return client.Get(path, headers);
    return client.Post(path, headers, body.dump(), "application/json");
  }

  // Members are destroyed in reverse order: serving_, built on *app_, goes before app_, and app_
  // goes before the clock, log and scratch directory it was given. Keep that order when adding
  // members.
  testing::TempDir dir_;
  testing::CapturedLog log_;
  Settings settings_;
  ManualClock clock_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
  std::string tenantA_;
  std::string tenantB_;
  std::string adminA_;
};

TEST_F(AgentsHttpTest, AMachineIsOnlineWhilePollingAndTakesOnlyItsWorkspacesCommands) {
  auto admin = signedIn("admin.a");
  // Before any sign-up there is no machine to report, and asking to show its window is a conflict.
  EXPECT_EQ(testing::answerBody(admin.get("/api/v1/agents/current")),
            json({{"agent", nullptr}, {"required", true}}));
  EXPECT_EQ(admin.post("/api/v1/agents/current/show", json::object())->status, 409);

  const auto token = machine("admin.a");
  const auto other = machine("admin.b", "乙的电脑");
  ASSERT_EQ(token.size(), 64U);
  EXPECT_EQ(testing::answerBody(asMachine(token, "GET", "/api/v1/agent/me")).value("workspace", ""),
            tenantA_);
  // The poll comes before the status check because polling is what is expected to put the machine
  // online.
  testing::answerBody(asMachine(token, "GET", "/api/v1/agent/commands"));
  const auto seen = testing::answerBody(admin.get("/api/v1/agents/current"));
  // The fallback given to value() is the opposite of what is expected, so a missing member fails
  // the check; the offline check below uses true for the same reason.
  EXPECT_EQ(seen.at("agent").value("online", false), true);
  EXPECT_EQ(seen.at("agent").value("deviceName", ""), "前台电脑");
  EXPECT_EQ(seen.at("agent").value("version", ""), "1.0.0");
  EXPECT_FALSE(seen.at("agent").contains("token"));

  // "Show the window" reaches this tenant's machine only, once.
  EXPECT_EQ(admin.post("/api/v1/agents/current/show", json::object())->status, 204);
  // The other tenant's machine polls first: if commands were shared, it would take this one before
  // its rightful owner asked.
  EXPECT_EQ(testing::answerBody(asMachine(other, "GET", "/api/v1/agent/commands")).at("commands"),
            json::array());
  const auto polled = testing::answerBody(asMachine(token, "GET", "/api/v1/agent/commands"));
  ASSERT_EQ(polled.at("commands").size(), 1U);
  EXPECT_EQ(polled.at("commands").at(0).value("kind", ""), "show-window");
  const auto id = polled.at("commands").at(0).value("id", "");
  // The first poll leased the command, so a second poll must not hand it out again although no
  // result has been given yet.
  EXPECT_EQ(testing::answerBody(asMachine(token, "GET", "/api/v1/agent/commands")).at("commands"),
            json::array());
  // Only the machine that leased it gives its result, once.
  EXPECT_EQ(
      asMachine(other, "POST", "/api/v1/agent/commands/" + id + "/result", {{"ok", true}})->status,
      404);
  // Accepted after the other machine's attempt, which shows that the refused call did not use the
  // command up. The repeat below then finds it finished.
  EXPECT_EQ(
      asMachine(token, "POST", "/api/v1/agent/commands/" + id + "/result", {{"ok", true}})->status,
      204);
  EXPECT_EQ(
      asMachine(token, "POST", "/api/v1/agent/commands/" + id + "/result", {{"ok", true}})->status,
      404);

  // Silent for 30 s: offline.
  clock_.advance(seconds(31));
  EXPECT_EQ(
      testing::answerBody(admin.get("/api/v1/agents/current")).at("agent").value("online", true),
      false);
  EXPECT_EQ(admin.post("/api/v1/agents/current/show", json::object())->status, 409);

  // The operator's own machine is a workspace of its own.
  auto op = signedIn("agent.op");
  EXPECT_EQ(testing::answerBody(op.get("/api/v1/saas/platform-agent")),
            json({{"agent", nullptr}, {"queued", false}}));
  // Neither side can read the other's machine: the operator has no tenant, and the tenant's
  // administrator has no platform permission.
  EXPECT_EQ(op.get("/api/v1/agents/current")->status, 403);
  EXPECT_EQ(admin.get("/api/v1/saas/platform-agent")->status, 403);
}

TEST_F(AgentsHttpTest, ATokenIsRefusedWhenForgedOrWhenItsUserMayNoLongerWork) {
  const auto token = machine("admin.a");
  // As long as a real token, so its refusal cannot come from the length alone. The other headers
  // cover a short token, a real token under the wrong scheme, and an empty value.
  const auto forged = std::string(64, 'a');
  for (const auto& header : {std::string("Bearer ") + forged, std::string("Bearer short"),
                             std::string("Basic ") + token, std::string()}) {
    httplib::Client client("127.0.0.1", port_);
    const auto result = client.Get("/api/v1/agent/commands", {{"Authorization", header}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 401) << header;
    EXPECT_EQ(json::parse(result->body).value("code", ""), "UNAUTHENTICATED");
  }
  // The same token works just before the change, so the 401 after it can only come from the
  // disabled membership.
  EXPECT_EQ(asMachine(token, "GET", "/api/v1/agent/commands")->status, 200);
  {
    // Its user is switched off in the tenant.
    auto connection = app_->database().connect();
    store::MembershipStore(*connection)
        .setTenantMemberEnabled(tenantA_, adminA_, false, testing::appNow(*app_));
  }
  EXPECT_EQ(asMachine(token, "GET", "/api/v1/agent/commands")->status, 401);

  // admin.a was just disabled in its tenant, so the other tenant's administrator makes these
  // calls. The bodies lack a device name, carry one of 65 characters, and lack a version.
  auto admin = signedIn("admin.b");
  for (const auto& body :
       {json{{"version", "1"}}, json{{"deviceName", std::string(65, 'x')}, {"version", "1"}},
        json{{"deviceName", "电脑"}}}) {
    EXPECT_EQ(admin.post("/api/v1/agents/sessions", body)->status, 400) << body.dump();
  }
}

TEST_F(AgentsHttpTest, TasksWaitForTheTenantsMachineAndRunOnceItPolls) {
  // Atomic because the runner may be called on one of the application's threads while the test
  // thread reads the count.
  std::atomic<int> runs{0};
  app_->services().taskRunners.add(platform_tasks::TaskType::Withdraw,
                                   [&](const platform_tasks::ItemRun&) {
                                     ++runs;
                                     return platform_tasks::ItemOutcome::succeeded();
                                   });
  // Signed up but not yet polling: the task must wait even though the tenant has a machine.
  const auto token = machine("admin.a");
  platform_tasks::NewTask task;
  task.type = platform_tasks::TaskType::Withdraw;
  task.createdBy = "admin.a";
  testing::seedStore(*app_, tenantA_, "store-1");
  platform_tasks::NewStoreTask store{"store-1", "pangxie", "螃蟹·一号店", minutes(0), {}};
  platform_tasks::NewTaskItem item;
  item.accountId = "account-1";
  store.items.push_back(item);
  task.stores.push_back(store);
  std::string id;
  {
    auto connection = app_->database().connect();
    store::Transaction transaction(*connection);
    id = platform_tasks::createTask(*connection, tenantA_, task, clock_.now()).id;
    transaction.commit();
  }
  auto admin = signedIn("admin.a");
  // One step of the scheduler: a second on the manual clock, a wake-up for the jobs, then a short
  // real sleep so that their threads get time to act on it.
  const auto tick = [&] {
    clock_.advance(seconds(1));
    app_->jobs().wake();
    std::this_thread::sleep_for(milliseconds(30));
  };
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(runs.load(), 0);
  EXPECT_TRUE(
      testing::answerBody(admin.get("/api/v1/platform-tasks")).value("waitingAgent", false));

  testing::answerBody(asMachine(token, "GET", "/api/v1/agent/commands"));
  // The machine polled once, so it stays online for about the first 30 of these ticks; the loop
  // stops as soon as the runner has been called.
  for (int i = 0; i < 100 && runs.load() == 0; ++i) tick();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_FALSE(
      testing::answerBody(admin.get("/api/v1/platform-tasks")).value("waitingAgent", true));
  EXPECT_EQ(testing::answerBody(admin.get("/api/v1/platform-tasks/" + id)).value("status", ""),
            "成功");
}

}  // namespace
}  // namespace lx
