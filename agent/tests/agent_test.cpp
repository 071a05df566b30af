// The login machine program for real: an assembled service that sends platform requests through
// its machine, the sandbox platform, and zo-zoradovu-agent as a child process. It signs up with a
// password, shows online, relays both dialects' calls and keeps each store's platform cookies;
// killed it goes offline and task items wait; restarted on its saved state (no password) it
// picks the work up again.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/application.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "platform_gateway/agent_transport.h"
#include "platform_gateway/platform_gateway.h"
#include "platform_tasks/task_engine.h"
#include "store/agent_store.h"
#include "tests/agent_process.h"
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
namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool eventually(const std::function<bool()>& done, milliseconds limit = milliseconds(15000)) {
  const auto until = steady_clock::now() + limit;
  while (steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return done();
}

class AgentProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    settings_.relayThroughAgent = true;
    app_ = std::make_unique<Application>(settings_, log_.log(), clock_.clock());
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
    tenant_ = testing::seedTenant(*app_, "甲商行");
    testing::seedMember(*app_, tenant_, testing::seedUser(*app_, "admin.a"), true);
    admin_ = std::make_unique<testing::Browser>(
        testing::signedInBrowser(port_, "admin.a", testing::kSeedPassword));
  }

  std::string service() const { return "http://127.0.0.1:" + std::to_string(port_); }
  fs::path stateFile() const { return dir_.path() / "state" / "agent.json"; }
  fs::path agentLog() const { return dir_.path() / "agent.log"; }

  // The program signing up as admin.a (with the password) or on its saved state (without).
  std::unique_ptr<testing::AgentProcess> startAgent(bool withPassword) {
    std::vector<std::string> args{"--service",          service(),  "--state",
                                  stateFile().string(), "--device", "前台电脑"};
    if (withPassword) {
      args.insert(args.end(), {"--user", "admin.a", "--open", "voradoz://open?from=web"});
    }
    return std::make_unique<testing::AgentProcess>(args, withPassword ? testing::kSeedPassword : "",
                                                   agentLog());
  }

  json currentAgent() { return testing::answerBody(admin_->get("/api/v1/agents/current")); }

  bool online() {
    const auto current = currentAgent();
    return current.at("agent").is_object() && current.at("agent").value("online", false);
  }

  // Queues a command for the workspace's machine; its stored row once the machine answered.
  std::optional<store::AgentCommand> queueAndWait(const std::string& kind, const json& body) {
    store::AgentCommand command;
    command.id = newId(clock_.now());
    command.workspace = tenant_;
    command.kind = kind;
    command.body = body.dump();
    command.createdAt = formatUtc(clock_.now());
    {
      auto connection = app_->database().connect();
      store::Transaction transaction(*connection);
      store::AgentStore(*connection).insertCommand(command);
      transaction.commit();
    }
    std::optional<store::AgentCommand> stored;
    eventually([&] {
      auto connection = app_->database().connect();
      stored = store::AgentStore(*connection).command(command.id);
      return stored && (stored->status == "done" || stored->status == "failed");
    });
    return stored;
  }

  platform_gateway::GatewayOptions gatewayOptions() const {
    return {{{"pangxie", sandbox_.baseUrl("pangxie")}, {"panzhi", sandbox_.baseUrl("panzhi")}},
            milliseconds(3000)};
  }

  testing::TempDir dir_;
  testing::SandboxProcess sandbox_{dir_.path()};
  testing::CapturedLog log_;
  Settings settings_;
  ManualClock clock_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
  std::string tenant_;
  std::unique_ptr<testing::Browser> admin_;
};

TEST_F(AgentProgramTest, SignsUpRelaysBothDialectsAndKeepsEachStoresPlatformCookies) {
  const auto agent = startAgent(true);
  ASSERT_TRUE(eventually([&] { return online(); })) << readText(agentLog());
  EXPECT_EQ(currentAgent().at("agent").value("deviceName", ""), "前台电脑");

  // The token is kept for the user alone, and never written to the log.
  const auto saved = json::parse(readText(stateFile()));
  const auto token = saved.value("token", "");
  ASSERT_EQ(token.size(), 64U);
  struct stat info {};
  ASSERT_EQ(stat(stateFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600U);

  const platform_gateway::PlatformGateway gateway(gatewayOptions());
  platform_gateway::AgentTransport shop(app_->database(), clock_.clock(), tenant_, "store-px");
  for (const std::string code : {"pangxie", "panzhi"}) {
    SCOPED_TRACE(code);
    const auto seller = testing::SandboxProcess::demoSeller(code);
    try {
      const auto session =
          gateway.dialect(code).signIn(shop, seller.at("account"), seller.at("password"));
      EXPECT_EQ(gateway.dialect(code).profile(shop, session).nickname,
                seller.at("nickname").get<std::string>());
    } catch (const platform_gateway::PlatformFailure& failure) {
      ADD_FAILURE() << failure.what() << "\n" << readText(agentLog());
    }
  }

  // The 螃蟹 sign-in left its session cookie in the store's jar: a call of the same store without
  // a Cookie header is signed in, one of another store is not.
  platform_gateway::HttpCall profile;
  profile.method = "GET";
  profile.url = sandbox_.baseUrl("pangxie") + "/api/seller/profile";
  // 螃蟹 answers 200 either way; its `code` tells a signed-in call (0) from one that is not.
  const auto platformCode = [](const platform_gateway::HttpAnswer& answer) {
    return answer.answered ? json::parse(answer.body, nullptr, false).value("code", -1) : -1;
  };
  const auto same = shop.send(profile);
  EXPECT_EQ(platformCode(same), 0) << same.error << same.body;
  platform_gateway::AgentTransport otherShop(app_->database(), clock_.clock(), tenant_,
                                             "store-other");
  const auto other = otherShop.send(profile);
  EXPECT_EQ(platformCode(other), 1001) << other.error << other.body;
  const auto jars = json::parse(readText(stateFile())).at("cookieJars");
  EXPECT_TRUE(jars.at("store-px").contains("px_session")) << jars.dump();
  EXPECT_FALSE(jars.contains("store-other"));
  // A Cookie header the service sends itself wins over the jar.
  profile.headers.emplace_back("Cookie", "px_session=forged");
  EXPECT_EQ(platformCode(shop.send(profile)), 1001);

  // A platform that is not there, a kind this machine does not know, and the window it lacks.
  const struct {
    std::string kind;
    json body;
    std::string status;
    std::string error;
  } cases[] = {
      {"relay",
       {{"storeId", "store-px"},
        {"method", "GET"},
        {"url", "http://127.0.0.1:1/x"},
        {"headers", json::array()},
        {"body", ""},
        {"contentType", ""},
        {"timeoutMs", 1000}},
       "failed",
       "无法连接平台"},
      {"format-disk", json::object(), "failed", "登录机不支持该命令"},
      {"show-window", json::object(), "done", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto stored = queueAndWait(c.kind, c.body);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->status, c.status);
    if (!c.error.empty()) {
      EXPECT_EQ(json::parse(stored->result.value_or("{}")).value("error", ""), c.error);
    }
  }

  const auto logged = readText(agentLog());
  EXPECT_EQ(logged.find(token), std::string::npos);
  EXPECT_EQ(logged.find(testing::kSeedPassword), std::string::npos);
  EXPECT_EQ(logged.find(jars.at("store-px").value("px_session", "?")), std::string::npos);
}

TEST_F(AgentProgramTest, KilledItGoesOfflineAndItemsWaitUntilItRestartsOnItsSavedState) {
  std::atomic<int> runs{0};
  std::atomic<int> answered{0};
  app_->services().taskRunners.add(
      platform_tasks::TaskType::Withdraw, [&](const platform_tasks::ItemRun& run) {
        ++runs;
        platform_gateway::AgentTransport relay(app_->database(), clock_.clock(), run.tenantId,
                                               run.channelId);
        platform_gateway::HttpCall call;
        call.method = "GET";
        call.url = sandbox_.baseUrl("pangxie") + "/api/games";
        const auto answer = relay.send(call);
        if (answer.answered && answer.status == 200) ++answered;
        return platform_tasks::ItemOutcome::succeeded();
      });
  auto agent = startAgent(true);
  ASSERT_TRUE(eventually([&] { return online(); })) << readText(agentLog());

  agent->kill();
  clock_.advance(seconds(31));
  EXPECT_FALSE(online());

  platform_tasks::NewTask task;
  task.type = platform_tasks::TaskType::Withdraw;
  task.createdBy = "admin.a";
  testing::seedStore(*app_, tenant_, "store-1");
  platform_tasks::NewStoreTask store{"store-1", "pangxie", "螃蟹·一号店", minutes(0), {}};
  platform_tasks::NewTaskItem item;
  item.accountId = "account-1";
  store.items.push_back(item);
  task.stores.push_back(store);
  std::string id;
  {
    auto connection = app_->database().connect();
    store::Transaction transaction(*connection);
    id = platform_tasks::createTask(*connection, tenant_, task, clock_.now()).id;
    transaction.commit();
  }
  const auto tick = [&] {
    clock_.advance(seconds(1));
    app_->jobs().wake();
    std::this_thread::sleep_for(milliseconds(30));
  };
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(runs.load(), 0);
  EXPECT_TRUE(
      testing::answerBody(admin_->get("/api/v1/platform-tasks")).value("waitingAgent", false));

  // No password this time: the saved token is enough.
  agent = startAgent(false);
  ASSERT_TRUE(eventually([&] { return online(); })) << readText(agentLog());
  for (int i = 0; i < 100 && runs.load() == 0; ++i) tick();
  EXPECT_EQ(runs.load(), 1);
  // The item's request went through the restarted machine to the platform.
  EXPECT_TRUE(eventually([&] { return answered.load() == 1; })) << readText(agentLog());
  EXPECT_TRUE(eventually([&] {
    return testing::answerBody(admin_->get("/api/v1/platform-tasks/" + id)).value("status", "") ==
           "成功";
  }));
}

TEST_F(AgentProgramTest, WithoutAUsableTokenItSignsUpAgainOrSaysWhatItNeeds) {
  // Nothing saved and no password.
  EXPECT_EQ(startAgent(false)->exitCode(), 2);
  EXPECT_NE(readText(agentLog()).find("LX_AGENT_PASSWORD"), std::string::npos);
  EXPECT_FALSE(fs::exists(stateFile()));

  // A saved token the service refuses: without a password it stops and says so...
  const std::string refused(64, 'a');
  fs::create_directories(stateFile().parent_path());
  std::ofstream(stateFile())
      << json({{"service", service()}, {"deviceId", "old"}, {"token", refused}}).dump();
  EXPECT_EQ(startAgent(false)->exitCode(), 2);
  EXPECT_NE(readText(agentLog()).find("登录机凭证已失效"), std::string::npos)
      << readText(agentLog());

  // ...and with one it signs up again.
  std::ofstream(stateFile())
      << json({{"service", service()}, {"deviceId", "old"}, {"token", refused}}).dump();
  const auto agent = startAgent(true);
  ASSERT_TRUE(eventually([&] { return online(); })) << readText(agentLog());
  const auto token = json::parse(readText(stateFile())).value("token", "");
  EXPECT_EQ(token.size(), 64U);
  EXPECT_NE(token, refused);
}

}  // namespace
}  // namespace lx
