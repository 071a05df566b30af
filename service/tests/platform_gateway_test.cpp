// The gateway against the sandbox platform, over real sockets: both dialects' sign-in, session
// check, product reads and changes, goods lists and refusals; a task item run through the engine
// while the platform fails on script (a 502 then an answer; no answer until the tries run out);
// and the same calls relayed by a login machine.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <string>

#include "app/application.h"
#include "common/clock.h"
#include "platform_gateway/agent_transport.h"
#include "platform_gateway/platform_gateway.h"
#include "platform_tasks/task_dispatcher.h"
#include "platform_tasks/task_engine.h"
#include "store/platform_task_store.h"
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
using platform_gateway::GoodsTab;
using platform_gateway::PlatformFailure;

// GoogleTest builds a new fixture for each test, so products taken off sale, expired sessions and
// scripted faults in one test do not reach the next.
class PlatformGatewayTest : public ::testing::Test {
 protected:
  platform_gateway::GatewayOptions options(milliseconds timeout = milliseconds(3000)) const {
    // Both platform codes point at the same sandbox process, each under its own base address. The
    // timeout is a parameter because the retry test needs a shorter wait than the default three
    // seconds.
    return {{{"pangxie", sandbox_.baseUrl("pangxie")}, {"panzhi", sandbox_.baseUrl("panzhi")}},
            timeout};
  }

  // Declared before the sandbox, which is built from this directory's path. Members are destroyed
  // in reverse order, so the directory also outlives the process using it.
  testing::TempDir dir_;
  testing::SandboxProcess sandbox_{dir_.path()};
  platform_gateway::DirectTransport direct_;
};

TEST_F(PlatformGatewayTest, BothDialectsSignInReadAndChangeProductsAndSayNo) {
  const platform_gateway::PlatformGateway gateway(options());
  for (const std::string code : {"pangxie", "panzhi"}) {
    SCOPED_TRACE(code);
    const auto& platform = gateway.dialect(code);
    const auto seller = testing::SandboxProcess::demoSeller(code);
    const auto session = platform.signIn(direct_, seller.at("account"), seller.at("password"));
    const auto profile = platform.profile(direct_, session);
    EXPECT_FALSE(profile.externalUserId.empty());
    EXPECT_EQ(profile.nickname, seller.at("nickname").get<std::string>());

    // The demo seller starts with two products, one of them on sale. The product picked below must
    // be the one on sale, because it is delisted first.
    const auto all = platform.listGoods(direct_, session, GoodsTab::All, 1);
    EXPECT_EQ(all.total, 2);
    EXPECT_EQ(all.pages, 1);
    const auto onSale = platform.listGoods(direct_, session, GoodsTab::OnSale, 1);
    ASSERT_EQ(onSale.items.size(), 1U);
    const auto& product = onSale.items.front();
    EXPECT_EQ(product.status, "上架中");
    EXPECT_GT(product.priceCents, 0);
    EXPECT_EQ(platform.query(direct_, session, product.externalId).title, product.title);
    // The order matters: delisting needs a product on sale, and relisting puts it back, which is
    // the state the first refusal below depends on.
    EXPECT_EQ(platform.delist(direct_, session, product.externalId).status, "已下架");
    EXPECT_EQ(platform.relist(direct_, session, product.externalId).status, "上架中");

    // The platform's refusals: a product in the wrong state, an unknown one, a wrong password,
    // a session that ran out.
    const auto expectFailure = [&](auto&& call, PlatformFailure::Kind kind) {
      // ADD_FAILURE records the missing exception without throwing, so the test goes on. An
      // exception of another type passes this handler and fails the test. Requiring an HTTP status
      // shows that the platform did answer, unlike a timeout, which carries none.
      try {
        call();
        ADD_FAILURE() << "no failure";
      } catch (const PlatformFailure& failure) {
        EXPECT_EQ(static_cast<int>(failure.kind()), static_cast<int>(kind)) << failure.what();
        EXPECT_FALSE(failure.failure().message.empty());
        EXPECT_TRUE(failure.failure().httpStatus.has_value());
      }
    };
    // The product is on sale again after the relist above, so a second relist is in the wrong
    // state.
    expectFailure([&] { platform.relist(direct_, session, product.externalId); },
                  PlatformFailure::Kind::Refused);
    // The id holds a slash and dots, so it also checks that such text still ends as a platform
    // refusal.
    expectFailure([&] { platform.query(direct_, session, "no-such/../product"); },
                  PlatformFailure::Kind::Refused);
    expectFailure([&] { platform.signIn(direct_, seller.at("account"), "wrong-password"); },
                  PlatformFailure::Kind::Refused);
    // The session ends on the sandbox's side while the local session value stays as it was, so the
    // next call presents a session the platform no longer accepts. This comes last because the
    // steps above need that session.
    sandbox_.control("POST", "/_control/sessions/" + code + "/expire",
                     {{"account", seller.at("account")}});
    expectFailure([&] { platform.profile(direct_, session); },
                  PlatformFailure::Kind::SessionExpired);
  }
  // An unknown platform code is a caller's error, reported by a different exception type than a
  // platform's failure.
  EXPECT_THROW(gateway.dialect("elsewhere"), std::invalid_argument);
}

TEST_F(PlatformGatewayTest, TaskItemsRetryAPlatformThatFailsAndGiveUpOnOneThatNeverAnswers) {
  // The gateway below waits 500 ms, well under the 5000 ms hold given to the sandbox, so an
  // unanswered query ends by timeout. Sign-in and the product list come before any fault is set.
  const auto settings = testing::applicationSettings(dir_);
  testing::CapturedLog log;
  ManualClock clock;
  Application app(settings, log.log(), clock.clock());
  const platform_gateway::PlatformGateway gateway(options(milliseconds(500)));
  const auto seller = testing::SandboxProcess::demoSeller("pangxie");
  const auto session =
      gateway.dialect("pangxie").signIn(direct_, seller.at("account"), seller.at("password"));
  const auto product =
      gateway.dialect("pangxie").listGoods(direct_, session, GoodsTab::OnSale, 1).items.at(0);

  // A status read of the store's product: what a sync item does.
  app.services().taskRunners.add(
      platform_tasks::TaskType::Sync, [&](const platform_tasks::ItemRun& run) {
        // The failure becomes an outcome here, and its retryable flag tells the engine whether
        // another try makes sense. The lambda holds the gateway, session and product by reference,
        // so dispatching has to finish inside this test.
        try {
          const auto found =
              gateway.dialect(run.channelCode).query(direct_, session, run.work.at("productId"));
          return platform_tasks::ItemOutcome::succeeded("平台状态：" + found.status);
        } catch (const PlatformFailure& failure) {
          return platform_tasks::ItemOutcome::failed(failure.failure(), failure.retryable());
        }
      });
  const auto tenant = testing::seedTenant(app, "甲商行");
  const auto run = [&](const json& script) {
    // The script is set before the task exists, so the first query already meets its first entry.
    sandbox_.control("PUT", "/_control/faults/pangxie/query",
                     {{"script", script}, {"holdMs", 5000}});
    platform_tasks::NewTask task;
    task.type = platform_tasks::TaskType::Sync;
    task.createdBy = "system";
    testing::seedStore(app, tenant, "store-1");
    platform_tasks::NewStoreTask store{"store-1", "pangxie", "螃蟹·演示店", minutes(0), {}};
    platform_tasks::NewTaskItem item;
    item.accountId = "account-1";
    item.work = {{"productId", product.externalId}};
    store.items.push_back(item);
    task.stores.push_back(store);
    std::string id;
    {
      // The inner scope commits the task and gives up the connection before dispatching. The
      // dispatcher is handed the database, not this connection, so it has to find the task as
      // committed data.
      auto connection = app.database().connect();
      store::Transaction transaction(*connection);
      id = platform_tasks::createTask(*connection, tenant, task, clock.now()).id;
      transaction.commit();
    }
    std::atomic<bool> stopping{false};
    platform_tasks::TaskDispatcher dispatcher(app.database(), log.log(), clock.clock(),
                                              app.services().taskRunners);
    // Four passes are one more than the three tries expected of the lost item, so a try too many
    // would show in its result. With "5xx" then "ok", the first pass fails and a later one
    // succeeds.
    for (int i = 0; i < 4; ++i) {
      dispatcher.runDue(stopping);
      clock.advance(minutes(1));  // past any retry wait
    }
    // The item is read back from the store, so the checks below see what was saved and not a value
    // held by the dispatcher.
    auto connection = app.database().connect();
    store::PlatformTaskStore tasks(*connection, tenant);
    return tasks.items({id}).at(0).item;
  };

  const auto recovered = run({"5xx", "ok"});
  EXPECT_EQ(recovered.status, "成功");
  EXPECT_EQ(recovered.message, "平台状态：上架中");
  const auto failures = json::parse(recovered.failures);
  // The failed first try stays on record although the item ended in success.
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures.at(0).value("httpStatus", 0), 502);
  // The recorded request keeps the Cookie header but masks its value. The next check searches the
  // whole entry, so the session cookie may not slip in through another field either.
  EXPECT_EQ(failures.at(0).at("request").at("headers").value("Cookie", ""), "***");
  EXPECT_EQ(failures.at(0).dump().find("px_session"), std::string::npos);

  const auto lost = run({"no-answer", "no-answer", "no-answer"});
  EXPECT_EQ(lost.status, "失败");
  const auto tries = json::parse(lost.failures);
  ASSERT_EQ(tries.size(), 3U);
  EXPECT_EQ(tries.at(2).value("message", ""), "未收到平台响应");
  // No answer arrived, so there is no status to record; the key is left out altogether.
  EXPECT_FALSE(tries.at(2).contains("httpStatus"));
}

TEST_F(PlatformGatewayTest, CallsRelayedByALoginMachineReachThePlatform) {
  auto settings = testing::applicationSettings(dir_);
  testing::CapturedLog log;
  ManualClock clock;
  Application app(settings, log.log(), clock.clock());
  // Both the browser and the login machine reach the application through this port, so it must be
  // bound and served before either is created.
  const auto port = app.bind();
  testing::Serving<Application> serving(app);
  const auto tenant = testing::seedTenant(app, "甲商行");
  testing::seedMember(app, tenant, testing::seedUser(app, "admin.a"), true);
  auto admin = testing::signedInBrowser(port, "admin.a", testing::kSeedPassword);
  const auto token =
      testing::answerBody(
          admin.post("/api/v1/agents/sessions", {{"deviceName", "测试机"}, {"version", "1"}}), 201)
          .value("token", "");

  // A stand-in machine: polls, sends each relayed request itself, gives the answer back.
  auto machine = std::make_unique<testing::StandInMachine>(port, token);

  const platform_gateway::PlatformGateway gateway(options());
  // The transport and the machine share no object: this end gets the database, tenant and store,
  // the other just the port and token. The gateway is the same as for direct calls; the transport
  // argument alone changes the route.
  platform_gateway::AgentTransport relay(app.database(), clock.clock(), tenant, "store-1");
  for (const std::string code : {"pangxie", "panzhi"}) {
    const auto seller = testing::SandboxProcess::demoSeller(code);
    // Catching inside the loop names the failing platform and still lets the other one run.
    try {
      const auto session =
          gateway.dialect(code).signIn(relay, seller.at("account"), seller.at("password"));
      EXPECT_EQ(gateway.dialect(code).profile(relay, session).nickname,
                seller.at("nickname").get<std::string>())
          << code;
    } catch (const PlatformFailure& failure) {
      ADD_FAILURE() << code << ": " << failure.what();
    }
  }
  // Destroying the machine while the application keeps serving leaves the relay without anyone to
  // carry out its calls.
  machine.reset();

  // Nobody relays now: the call ends unanswered instead of hanging.
  platform_gateway::HttpCall call;
  call.method = "GET";
  call.url = sandbox_.baseUrl("pangxie") + "/api/games";
  call.timeout = milliseconds(100);
  // Called directly, the transport reports a missing answer as a value and does not throw. Its
  // text names the login machine, which tells it apart from a direct timeout.
  const auto unanswered = relay.send(call);
  EXPECT_FALSE(unanswered.answered);
  EXPECT_EQ(unanswered.error, "未收到平台响应（登录机）");
}

}  // namespace
}  // namespace lx
