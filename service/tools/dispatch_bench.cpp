// Platform-task runner throughput against the sandbox platform with no latency: the items per
// second the runner takes through the gateway (each item one product read on 螃蟹), straight
// from the service and relayed by the login machine program, beside the same reads sent by a
// plain loop without the runner (the reference, measured in the same run), and the runner's own
// cost per item. Targets: ≥ 200 items/s straight, relayed ≥ 50 % of that.
//   lx-bench-dispatch --sandbox PATH [--items 1000]
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "agents/agent_presence.h"
#include "app/application.h"
#include "common/clock.h"
#include "platform_gateway/agent_transport.h"
#include "platform_gateway/platform_gateway.h"
#include "platform_tasks/task_dispatcher.h"
#include "platform_tasks/task_engine.h"
#include "store/platform_task_store.h"
#include "tests/agent_process.h"
#include "tests/app_support.h"
#include "tests/sandbox_process.h"
#include "tests/seeding.h"
#include "tools/bench_support.h"

using namespace lx;

namespace {

// What one timed run yields: ms covers the dispatch loop alone, read counts the item reads that
// returned, and status is the task's stored status once the loop has ended.
struct RunnerFigure {
  double ms = 0;
  int read = 0;
  std::string status;
};

// `items` reads of one product as one task's items in one store, run by the dispatcher with
// `read` as the item's work.
RunnerFigure timeRunner(Application& app, ManualClock& clock, const std::string& tenant, int items,
                        const std::string& productId,
                        const std::function<void(const platform_tasks::ItemRun&)>& read) {
  // Registers the work, stores a task of that many items, then drives the dispatcher on the
  // calling thread until the items are read or nothing is due. Both the direct and the relayed run
  // go through here, so they differ only in the application and the read they pass.
  RunnerFigure figure;
  app.services().taskRunners.add(platform_tasks::TaskType::Sync,
                                 [&](const platform_tasks::ItemRun& run) {
                                   read(run);
                                   // Counted after the read returns, so a read that throws adds
                                   // nothing and the total shows how many really went through.
                                   ++figure.read;
                                   return platform_tasks::ItemOutcome::succeeded();
                                 });
  testing::seedStore(app, tenant, "store-1");
  platform_tasks::NewTask task;
  task.type = platform_tasks::TaskType::Sync;
  task.createdBy = "system";
  platform_tasks::NewStoreTask store{
      "store-1", "pangxie", "螃蟹·压测店", std::chrono::minutes(0), {}};
  // The account ids are made up (account-0, account-1 and so on) and no such accounts are seeded
  // here; the reads passed by main take only productId from the work.
  for (int i = 0; i < items; ++i) {
    platform_tasks::NewTaskItem item;
    item.accountId = "account-" + std::to_string(i);
    item.work = {{"productId", productId}};
    store.items.push_back(item);
  }
  task.stores.push_back(store);
  std::string id;
  {
    // The task has to be committed before the loop starts, because the dispatcher is given the
    // database and not this connection. The block also ends the connection before timing begins.
    auto connection = app.database().connect();
    store::Transaction transaction(*connection);
    id = platform_tasks::createTask(*connection, tenant, task, clock.now()).id;
    transaction.commit();
  }
  platform_tasks::TaskDispatcher dispatcher(app.database(), app.services().log, clock.clock(),
                                            app.services().taskRunners);
  // Stays false for the whole run; the loop below ends by its own conditions.
  std::atomic<bool> stopping{false};
  const auto started = bench::Clock::now();
  while (figure.read < items) {
    // A pass that finds nothing due ends the loop, so a task that stops early cannot hang the
    // tool: read stays below items and main exits with 1.
    if (dispatcher.runDue(stopping) == 0) break;
  }
  figure.ms = bench::millisSince(started);
  auto connection = app.database().connect();
  // Read after the clock has stopped, so this lookup is not part of ms. The task was committed
  // above under the same tenant, which is why the result is dereferenced directly.
  figure.status = store::PlatformTaskStore(*connection, tenant).find(id)->status;
  return figure;
}

}  // namespace

int main(int argc, char** argv) {
  const auto values = bench::options(argc, argv);
  const int items = std::stoi(bench::optionOr(values, "--items", "1000"));
  testing::TempDir dir;
  testing::SandboxProcess sandbox(dir.path());
  platform_gateway::GatewayOptions gatewayOptions;
  gatewayOptions.baseUrls = {{"pangxie", sandbox.baseUrl("pangxie")}};
  const platform_gateway::PlatformGateway gateway(gatewayOptions);
  platform_gateway::DirectTransport direct;
  const auto& platform = gateway.dialect("pangxie");
  const auto seller = testing::SandboxProcess::demoSeller("pangxie");
  // One sign-in serves the plain loop, the direct run and the relayed run, so no figure contains
  // the cost of signing in.
  const auto session = platform.signIn(direct, seller.at("account"), seller.at("password"));
  // The first product on sale is the one every run reads; at(0) throws if the sandbox lists none.
  const auto product =
      platform.listGoods(direct, session, platform_gateway::GoodsTab::OnSale, 1).items.at(0);

  // The reference: the same reads one after another, nothing else.
  auto started = bench::Clock::now();
  for (int i = 0; i < items; ++i) platform.query(direct, session, product.externalId);
  // Taken before any Application exists, so the service's start-up and background work cannot
  // weigh on the reference.
  const double referenceMs = bench::millisSince(started);

  testing::CapturedLog log;
  ManualClock clock;
  Application app(testing::applicationSettings(dir), log.log(), clock.clock());
  const auto tenant = testing::seedTenant(app, "压测商行");
  const auto straight = timeRunner(app, clock, tenant, items, product.externalId,
                                   [&](const platform_tasks::ItemRun& run) {
                                     // Same platform object, transport and session as the
                                     // reference loop, so the difference between the two times is
                                     // what the runner adds.
                                     platform.query(direct, session, run.work.at("productId"));
                                   });

  // Relayed: a service whose platform requests go through the tenant's login machine, and the
  // machine program signed up for it.
  testing::TempDir relayDir;
  auto relaySettings = testing::applicationSettings(relayDir);
  relaySettings.relayThroughAgent = true;
  Application relayApp(relaySettings, log.log(), clock.clock());
  // The port is known only after bind, and the machine program needs it on its command line. The
  // user it signs in as must be seeded before it is launched, too.
  const auto port = relayApp.bind();
  testing::Serving<Application> serving(relayApp);
  const auto relayTenant = testing::seedTenant(relayApp, "压测商行");
  testing::seedMember(relayApp, relayTenant, testing::seedUser(relayApp, "bench.admin"), true);
  testing::AgentProcess machine(
      {"--service", "http://127.0.0.1:" + std::to_string(port), "--user", "bench.admin", "--device",
       "bench", "--state", (relayDir.path() / "agent.json").string()},
      testing::kSeedPassword, relayDir.path() / "agent.log");
  bool online = false;
  // Polls for the machine's presence at most 300 times with 50 ms between looks, about 15 s, and
  // stops at the first look that finds it online.
  for (int i = 0; i < 300 && !online; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto connection = relayApp.database().connect();
    online = agents::tenantGate(*connection, relayTenant, true, clock.now()).online;
  }
  // Without the machine there is nobody to carry the relayed reads, so the tool gives up here and
  // prints no figures.
  if (!online) {
    std::cerr << "the login machine did not come online (" << relayDir.path() / "agent.log"
              << ")\n";
    return 1;
  }
  const auto relayed =
      timeRunner(relayApp, clock, relayTenant, items, product.externalId,
                 [&](const platform_tasks::ItemRun& run) {
                   // The transport is built for each item from the run's own tenant and channel,
                   // so its cost is part of the relayed figure.
                   platform_gateway::AgentTransport relay(relayApp.database(), clock.clock(),
                                                          run.tenantId, run.channelId);
                   platform.query(relay, session, run.work.at("productId"));
                 });

  // Items per second from milliseconds: 1000 items in 2500 ms give 1000 * 1000.0 / 2500 = 400. The
  // 1000.0 keeps the arithmetic in floating point.
  const double referenceRate = items * 1000.0 / referenceMs;
  const double straightRate = items * 1000.0 / straight.ms;
  const double relayedRate = items * 1000.0 / relayed.ms;
  std::printf("items                         %d (task status %s, relayed %s)\n", items,
              straight.status.c_str(), relayed.status.c_str());
  std::printf("reference: plain reads        %8.1f reads/s   %6.3f ms each\n", referenceRate,
              referenceMs / items);
  std::printf("runner, direct                %8.1f items/s   %6.3f ms each   (target >= 200)\n",
              straightRate, straight.ms / items);
  // With 1000 items, 3000 ms through the runner and 2000 ms for the plain loop leave 1 ms per
  // item. Noise between the two runs can push a small cost below zero.
  std::printf("runner's own cost per item    %6.3f ms\n", (straight.ms - referenceMs) / items);
  std::printf(
      "runner, relayed by the agent  %8.1f items/s   %6.3f ms each   %5.1f %% of direct"
      "   (target >= 50 %%)\n",
      relayedRate, relayed.ms / items, 100.0 * relayedRate / straightRate);
  // The exit code tells only whether both runs read every item; the targets are printed for the
  // reader and do not fail the run.
  return straight.read == items && relayed.read == items ? 0 : 1;
}
