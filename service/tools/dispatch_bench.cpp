// Platform-task runner throughput against the sandbox platform with no latency: the items per
// second the runner takes through the gateway (each item one product read on 螃蟹), beside the
// same reads sent by a plain loop without the runner (the reference, measured in the same run),
// and the runner's own cost per item. Target: ≥ 200 items/s straight from the service.
//   lx-bench-dispatch --sandbox PATH [--items 1000]
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "app/application.h"
#include "common/clock.h"
#include "platform_gateway/platform_gateway.h"
#include "platform_tasks/task_dispatcher.h"
#include "platform_tasks/task_engine.h"
#include "store/platform_task_store.h"
#include "tests/app_support.h"
#include "tests/sandbox_process.h"
#include "tests/seeding.h"
#include "tools/bench_support.h"

using namespace lx;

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
  const auto session = platform.signIn(direct, seller.at("account"), seller.at("password"));
  const auto product =
      platform.listGoods(direct, session, platform_gateway::GoodsTab::OnSale, 1).items.at(0);

  // The reference: the same reads one after another, nothing else.
  auto started = bench::Clock::now();
  for (int i = 0; i < items; ++i) platform.query(direct, session, product.externalId);
  const double referenceMs = bench::millisSince(started);

  testing::CapturedLog log;
  ManualClock clock;
  Application app(testing::applicationSettings(dir), log.log(), clock.clock());
  std::atomic<int> read{0};
  app.services().taskRunners.add(platform_tasks::TaskType::Sync,
                                 [&](const platform_tasks::ItemRun& run) {
                                   platform.query(direct, session, run.work.at("productId"));
                                   ++read;
                                   return platform_tasks::ItemOutcome::succeeded();
                                 });
  const auto tenant = testing::seedTenant(app, "压测商行");
  platform_tasks::NewTask task;
  task.type = platform_tasks::TaskType::Sync;
  task.createdBy = "system";
  platform_tasks::NewStoreTask store{
      "store-1", "pangxie", "螃蟹·压测店", std::chrono::minutes(0), {}};
  for (int i = 0; i < items; ++i) {
    platform_tasks::NewTaskItem item;
    item.accountId = "account-" + std::to_string(i);
    item.work = {{"productId", product.externalId}};
    store.items.push_back(item);
  }
  task.stores.push_back(store);
  std::string id;
  {
    auto connection = app.database().connect();
    store::Transaction transaction(*connection);
    id = platform_tasks::createTask(*connection, tenant, task, clock.now()).id;
    transaction.commit();
  }
  platform_tasks::TaskDispatcher dispatcher(app.database(), log.log(), clock.clock(),
                                            app.services().taskRunners);
  std::atomic<bool> stopping{false};
  started = bench::Clock::now();
  while (read < items) {
    if (dispatcher.runDue(stopping) == 0) break;
  }
  const double runnerMs = bench::millisSince(started);
  std::string status;
  {
    auto connection = app.database().connect();
    status = store::PlatformTaskStore(*connection, tenant).find(id)->status;
  }

  const double referenceRate = items * 1000.0 / referenceMs;
  const double runnerRate = items * 1000.0 / runnerMs;
  std::printf("items                         %d (task status %s)\n", items, status.c_str());
  std::printf("reference: plain reads        %8.1f reads/s   %6.3f ms each\n", referenceRate,
              referenceMs / items);
  std::printf("runner, direct                %8.1f items/s   %6.3f ms each   (target >= 200)\n",
              runnerRate, runnerMs / items);
  std::printf("runner's own cost per item    %6.3f ms\n", (runnerMs - referenceMs) / items);
  return read == items ? 0 : 1;
}
