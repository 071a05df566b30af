// Distribution against the sandbox platform with no latency: the time of one `distribute` call
// pushing 500 accounts to two stores (螃蟹 and 盼之), and the time until every item of its task
// has ended, with the QR codes confirmed by the platform at once and each 盼之 product
// authorized as soon as it asks; then the task center's change feed in a tenant of 10 000 tasks.
// References measured in the same run: a page of the inventory, and the signed-in caller's own
// agent status (the cheapest authenticated call). Targets: distribute <= 1 s, feed p95 <= 50 ms.
//   lx-bench-distribute [--accounts 500] [--tasks 10000]
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/application.h"
#include "channel_accounts/store_records.h"
#include "common/ids.h"
#include "game_accounts/account.h"
#include "platform_gateway/transport.h"
#include "platform_tasks/task_engine.h"
#include "store/catalog_store.h"
#include "store/channel_account_store.h"
#include "store/game_account_store.h"
#include "tests/app_support.h"
#include "tests/sandbox_process.h"
#include "tests/seeding.h"
#include "tools/bench_support.h"

using namespace lx;
using nlohmann::json;

namespace {

// Leaves a store that the service can act for: the store is seeded first because the record is
// looked up afterwards, then the demo seller's session, obtained straight from the platform, is
// put into that record.
void signInStore(Application& app, const std::string& tenant, const std::string& id,
                 const std::string& platform) {
  lx::testing::seedStore(app, tenant, id, platform);
  const auto seller = lx::testing::SandboxProcess::demoSeller(platform);
  platform_gateway::DirectTransport direct;
  const auto session = app.services().gateway.dialect(platform).signIn(direct, seller.at("account"),
                                                                       seller.at("password"));
  auto connection = app.database().connect();
  store::ChannelAccountStore stores(*connection, tenant);
  auto record = *stores.find(id);
  // This changes only the record in memory; the update below writes the session and the phone
  // together.
  channel_accounts::StoreSecrets(app.services().secrets).setSession(record, session);
  record.sellerPhone = "13800138000";
  stores.update(record);
}

// Creates one game and the given number of accounts under it, and returns the account ids in the
// order of creation; main sends them to distribute and reuses them for the filler tasks.
std::vector<std::string> seedAccounts(Application& app, const std::string& tenant, int count) {
  auto connection = app.database().connect();
  reference::Game game;
  game.id = newId();
  game.code = "wz";
  game.name = "王者荣耀";
  store::CatalogStore(*connection).insertGame(game, lx::testing::appNow(app));
  // One transaction around the whole loop spares a commit per account, and other connections see
  // the accounts only once all of them are in.
  store::Transaction transaction(*connection);
  store::GameAccountStore accounts(*connection, tenant);
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) {
    game_accounts::GameAccount account;
    account.id = newId();
    account.tenantId = tenant;
    account.number = accounts.nextNumber();
    account.gameId = game.id;
    account.loginAccount = "qq-" + account.number;
    // The sealing context is computed from the account itself, so the account's identity is filled
    // in before this step.
    account.passwordSealed =
        app.services().secrets.seal("game-pass", game_accounts::passwordContext(account));
    // Each account gets its own price: with 500 accounts they run from 30000 to 30499.
    account.sellingPrice = 30000 + i;
    account.createdBy = "bench";
    account.createdAt = account.updatedAt = lx::testing::appNow(app);
    accounts.insert(account);
    ids.push_back(account.id);
  }
  transaction.commit();
  return ids;
}

// Turns an answer into JSON without throwing. No answer (shown as 0) or a status from 300 up is
// reported and becomes an empty object, on which value() gives its default but at() throws; a body
// that is not JSON becomes a discarded value.
json bodyOf(const httplib::Result& result) {
  if (!result || result->status >= 300) {
    std::cerr << "the service answered " << (result ? result->status : 0) << "\n";
    return json::object();
  }
  return json::parse(result->body, nullptr, false);
}

// Median and 95th percentile of `rounds` calls of `path`.
std::pair<double, double> timeCalls(lx::testing::Browser& browser, const std::string& path,
                                    int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto started = bench::Clock::now();
    const auto result = browser.get(path);
    // The time is taken before the status is looked at, so a refused call is reported on stderr
    // and still counts in the sample.
    times.push_back(bench::millisSince(started));
    if (!result || result->status != 200) {
      std::cerr << path << " answered " << (result ? result->status : 0) << "\n";
    }
  }
  // With 100 rounds these are the sorted times at index 50 and 95, counted from zero.
  return {bench::percentile(times, 0.5), bench::percentile(times, 0.95)};
}

}  // namespace

int main(int argc, char** argv) {
  const auto values = bench::options(argc, argv);
  const int accountCount = std::stoi(bench::optionOr(values, "--accounts", "500"));
  const int taskCount = std::stoi(bench::optionOr(values, "--tasks", "10000"));
  lx::testing::TempDir dir;
  lx::testing::SandboxProcess sandbox(dir.path());
  // Set before the service exists, so the platform's own review and scan delays stay out of the
  // measured times.
  for (const std::string platform : {"pangxie", "panzhi"}) {
    sandbox.control("PUT", "/_control/faults/" + platform + "/review",
                    {{"mode", "pass"}, {"afterSeconds", 0}});
    sandbox.control("PUT", "/_control/faults/" + platform + "/qr",
                    {{"autoScan", true}, {"resultAfterSeconds", 0}});
  }

  lx::testing::CapturedLog log;
  auto settings = lx::testing::applicationSettings(dir);
  // The sandbox addresses must be in the settings before the Application is built from them; both
  // stores then sign in and distribute against the sandbox.
  settings.platformUrls = {{"pangxie", sandbox.baseUrl("pangxie")},
                           {"panzhi", sandbox.baseUrl("panzhi")}};
  Application app(settings, log.log(), systemClock());
  const auto port = app.bind();
  lx::testing::Serving<Application> serving(app);
  const auto tenant = lx::testing::seedTenant(app, "压测商行");
  lx::testing::seedMember(app, tenant, lx::testing::seedUser(app, "bench.admin"), true);
  signInStore(app, tenant, "px", "pangxie");
  signInStore(app, tenant, "pz", "panzhi");
  const auto ids = seedAccounts(app, tenant, accountCount);
  lx::testing::Browser browser(port);
  // Leaves the browser signed in; all the calls timed below go through this one client.
  browser.login("bench.admin", lx::testing::kSeedPassword);

  const auto inventory = timeCalls(browser, "/api/v1/game-accounts?page=1&pageSize=20", 20);
  // Serves two figures: the distribute call alone, and the time until the task has ended, which
  // therefore includes that call.
  auto started = bench::Clock::now();
  const auto answer =
      bodyOf(browser.post("/api/v1/game-accounts/distribute",
                          {{"action", "list"}, {"accountIds", ids}, {"storeIds", {"px", "pz"}}}));
  const double distributeMs = bench::millisSince(started);
  // Zero when no task was made. Otherwise the item total of the first task, which should be
  // accounts times stores: 500 accounts in 2 stores make 1000.
  const auto total = answer.at("tasks").empty() ? 0 : answer.at("tasks").at(0).value("total", 0);

  // The dealer authorizes each 盼之 product as it asks; the runner does the rest.
  const auto taskId = bodyOf(browser.get("/api/v1/platform-tasks?page=1&pageSize=1"))
                          .at("items")
                          .at(0)
                          .value("id", "");
  std::set<std::string> authorized;
  json task;
  // Gives up after 3600 rounds with a 500 ms pause each, a little over 30 minutes; the status
  // printed at the end is then the last one seen.
  for (int i = 0; i < 3600; ++i) {
    task = bodyOf(browser.get("/api/v1/platform-tasks/" + taskId));
    const auto status = task.value("status", "");
    // These three statuses are the ones treated as final: succeeded, partly failed and failed.
    if (status == "成功" || status == "部分失败" || status == "失败") break;
    for (const auto& item : task.at("items")) {
      const auto listingId = item.value("listingId", "");
      // An item may still show as pending in the next poll, so listings already authorized are
      // skipped and not posted twice.
      if (!item.value("pendingAuth", false) || item.value("channelName", "") != "盼之" ||
          authorized.contains(listingId)) {
        continue;
      }
      const auto result = browser.post("/api/v1/game-accounts/" + item.value("accountId", "") +
                                           "/listings/" + listingId + "/actions/auth",
                                       json::object());
      // Only an accepted request is remembered; a refused one is tried again in the next round
      // while the item still asks.
      if (result && result->status == 200) authorized.insert(listingId);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  // The end is noticed by polling, so this can be late by about one pause of half a second.
  const double finalMs = bench::millisSince(started);

  // The task center's feed among many tasks: the "进行中" view showing its first page.
  {
    auto connection = app.database().connect();
    store::Transaction transaction(*connection);
    // The filler tasks are added only after the distribution has been timed, and in one
    // transaction. Even ones are Sync and odd ones Renovate.
    for (int i = 0; i < taskCount; ++i) {
      platform_tasks::NewTask filler;
      filler.type =
          i % 2 == 0 ? platform_tasks::TaskType::Sync : platform_tasks::TaskType::Renovate;
      filler.createdBy = "bench";
      // Six days ahead, so the tasks stay waiting and the runner does not work through them while
      // the feed is timed.
      filler.scheduledAt = app.services().clock() + std::chrono::hours(24 * 6);
      // Accounts are reused in turn: with 500 of them, task 500 takes account 0 again. At least
      // one account must have been seeded, since their number is the divisor.
      filler.stores.push_back(
          {"px",
           "pangxie",
           "螃蟹",
           std::chrono::minutes(0),
           {{ids.at(static_cast<std::size_t>(i) % ids.size()), {}, {}, {}, {}}}});
      platform_tasks::createTask(*connection, tenant, filler, app.services().clock());
    }
    transaction.commit();
  }
  const auto page = bodyOf(browser.get("/api/v1/platform-tasks?pending=1&page=1&pageSize=20"));
  // Builds the list of rows the client already holds, as id:version pairs joined by commas; rows a
  // at version 1 and b at version 3 give a:1,b:3.
  std::string known;
  for (const auto& row : page.at("items")) {
    known += (known.empty() ? "" : ",") + row.value("id", "") + ":" +
             std::to_string(row.value("version", 0));
  }
  // Every round sends the same known rows and the same cursor from the page above, so the calls
  // are alike and can be compared.
  const auto feed = timeCalls(browser,
                              "/api/v1/platform-tasks/changes?pending=1&known=" + known +
                                  "&since=" + std::to_string(page.value("cursor", 0)),
                              100);
  const auto reference = timeCalls(browser, "/api/v1/agents/current", 100);

  std::printf("accounts x stores               %d x 2 = %d items (task %s)\n", accountCount,
              static_cast<int>(total), task.value("status", "").c_str());
  std::printf("reference: inventory page        %8.1f ms median\n", inventory.first);
  std::printf("distribute call                  %8.1f ms          (target <= 1000)\n",
              distributeMs);
  std::printf("until every item ended           %8.1f s\n", finalMs / 1000);
  // One more than the filler tasks, for the task that distribute made.
  std::printf("feed, %d tasks in the tenant  %8.1f ms median  %6.1f ms p95   (target p95 <= 50)\n",
              taskCount + 1, feed.first, feed.second);
  std::printf("reference: agent status call     %8.1f ms median  %6.1f ms p95\n", reference.first,
              reference.second);
  // Success means only that the task held an item for each account in each store; the time targets
  // are printed and do not affect the exit code.
  return total == accountCount * 2 ? 0 : 1;
}
