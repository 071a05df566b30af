// Benchmark helper for the inventory list (not part of the service):
//
//   lx-bench-accounts seed --data DIR --count N
//       makes a store in DIR with one tenant, three games and N accounts written by bulk SQL,
//       rebuilds the running figures, and writes DIR/bench.json with the first game's id and a
//       session token of the tenant's administrator (so no sign-in is needed).
//   lx-bench-accounts measure --port P --token T --path PATH [--count N]
//       sends N GET requests (after a warm-up) and prints a table row: the p50, p95 and slowest
//       times in ms, the total the answer reports and N.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "auth/sessions.h"
#include "common/ids.h"
#include "common/log.h"
#include "common/utc_time.h"
#include "game_accounts/account.h"
#include "reference/records.h"
#include "store/catalog_store.h"
#include "store/game_account_store.h"
#include "store/membership_store.h"
#include "tenants/tenant_setup.h"
#include "tools/bench_support.h"
#include "users/accounts.h"

namespace {

using lx::bench::Clock;
using lx::bench::millisSince;
using lx::bench::optionOr;
using lx::bench::percentile;
using nlohmann::json;

std::string addGame(lx::store::Connection& connection, const std::string& name, int position,
                    const std::string& now) {
  lx::reference::Game game;
  game.id = lx::newId();
  game.code = "BENCH" + std::to_string(position);
  game.name = name;
  game.vendor = "压测";
  game.accountTypes = json::array({{{"code", "T1"}, {"name", "官服"}, {"enabled", true}}});
  game.sortOrder = position;
  lx::store::CatalogStore(connection).insertGame(game, now);
  return game.id;
}

int seed(const std::map<std::string, std::string>& values) {
  const std::filesystem::path dataDir = optionOr(values, "--data", "");
  const long count = std::stol(optionOr(values, "--count", "100000"));
  if (dataDir.empty()) {
    std::cerr << "--data is required\n";
    return 2;
  }
  lx::Log log;
  lx::Settings settings;
  settings.dataDir = dataDir;
  settings.adminPassword = "Bench-admin-1";
  lx::Application app(settings, log);
  auto connection = app.database().connect();
  const std::string seededAt = lx::formatUtc(app.services().clock());

  const auto started = Clock::now();
  std::string tenantId;
  std::string userId;
  std::vector<std::string> games;
  {
    lx::store::Transaction transaction(*connection);
    lx::tenants::Company company;
    company.name = "压测号商";
    tenantId = lx::tenants::createTenant(*connection, company.name, company, seededAt).id;
    const auto user =
        lx::users::newUser("bench", app.services().passwords.hash("Bench-pass-1"), seededAt);
    lx::users::addUser(*connection, user);
    userId = user.id;
    lx::store::MembershipStore(*connection)
        .addTenantMember({tenantId, userId, true, true, {}}, seededAt);
    games = {addGame(*connection, "压测游戏甲", 0, seededAt),
             addGame(*connection, "压测游戏乙", 1, seededAt),
             addGame(*connection, "压测游戏丙", 2, seededAt)};
    transaction.commit();
  }

  // Ten accounts in a row: mostly in stock, a few in every other state.
  static const std::pair<const char*, const char*> kStates[] = {
      {"unlisted", "normal"}, {"unlisted", "normal"},   {"unlisted", "normal"},
      {"listed", "normal"},   {"listed", "normal"},     {"selling", "normal"},
      {"sold", "normal"},     {"after_sale", "normal"}, {"unlisted", "problem"},
      {"listed", "void"}};
  const auto now = app.services().clock();
  constexpr long kBatch = 50000;
  lx::store::GameAccountStore accounts(*connection, tenantId);
  for (long first = 0; first < count; first += kBatch) {
    lx::store::Transaction transaction(*connection);
    for (long n = first; n < std::min(count, first + kBatch); ++n) {
      const auto& [sale, health] = kStates[n % 10];
      const auto created = lx::formatUtc(now - std::chrono::seconds(60 * (count - n)));
      // Intake over the last two years, not in creation order.
      const auto acquired =
          lx::formatUtc(now - std::chrono::hours(24 * ((n * 7919) % 730) + n % 24));
      char number[24];
      std::snprintf(number, sizeof number, "%07ld", n + 1);
      const std::int64_t price = 5000 + (n * 1733) % 45000;
      const bool costKnown = n % 11 != 0;
      std::optional<std::int64_t> cost;
      if (costKnown) cost = price;
      lx::game_accounts::GameAccount account;
      account.id = lx::newId();
      account.number = number;
      account.gameId = games[static_cast<std::size_t>(n) % games.size()];
      account.accountType = "T1";
      account.loginAccount = "bench" + std::to_string(1000000 + n);
      account.uid = std::to_string(880000 + n);
      account.realNameStatus = "可二次";
      account.costPrice = cost;
      account.sellingPrice = costKnown ? price * 13 / 10 : 19900;
      account.boundPhone = n % 4 == 0 ? "" : "138" + std::to_string(10000000 + n);
      account.status = *lx::game_accounts::saleStatusFromCode(sale);
      account.health = *lx::game_accounts::healthFromCode(health);
      account.recoveryStatus = "已完成";
      account.createdBy = userId;
      account.acquiredAt = acquired;
      account.stockedAt = created;
      account.createdAt = created;
      account.updatedAt = created;
      account.productTitle = "压测账号 " + std::to_string(n);
      accounts.insertRecordOnly(account);
    }
    transaction.commit();
  }
  {
    lx::store::Transaction transaction(*connection);
    lx::store::GameAccountStore::rebuildSummary(*connection);
    lx::store::GameAccountStore(*connection, tenantId).setLastNumber(count);
    transaction.commit();
  }
  lx::auth::Session details;
  details.userId = userId;
  details.workspace = lx::auth::Workspace::Tenant;
  details.tenantId = tenantId;
  details.client = "web";
  const auto session = app.services().sessions.start(*connection, details);
  const auto seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::ofstream(dataDir / "bench.json")
      << json({{"gameId", games[0]}, {"token", session.token}, {"tenantId", tenantId}}).dump();
  std::printf("seeded %ld accounts in %.1f s\n", count, seconds);
  return 0;
}

int measure(const std::map<std::string, std::string>& values) {
  const int port = std::stoi(optionOr(values, "--port", "0"));
  const auto token = optionOr(values, "--token", "");
  const auto path = optionOr(values, "--path", "/api/v1/game-accounts");
  const int count = std::stoi(optionOr(values, "--count", "100"));
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(60));
  const httplib::Headers headers = {{"Cookie", "lx_session=" + token}};
  std::vector<double> times;
  std::int64_t total = -1;
  for (int i = -5; i < count; ++i) {
    const auto start = Clock::now();
    const auto result = client.Get(path, headers);
    const auto ms = millisSince(start);
    if (!result || result->status != 200) {
      std::cerr << "request failed: " << (result ? result->body : "no answer") << "\n";
      return 1;
    }
    if (i >= 0) times.push_back(ms);
    if (i == -5) total = json::parse(result->body).value("total", std::int64_t{-1});
  }
  // One row of the benchmark's table: p50 | p95 | slowest | matching accounts | requests.
  std::printf("| %8.1f | %8.1f | %8.1f | %9lld | %4d |\n", percentile(times, 0.50),
              percentile(times, 0.95), percentile(times, 1.0), static_cast<long long>(total),
              count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "seed") return seed(lx::bench::options(argc, argv, 2));
    if (command == "measure") return measure(lx::bench::options(argc, argv, 2));
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  std::cerr << "usage: lx-bench-accounts seed --data DIR --count N | measure --port P --token T"
               " --path PATH [--count N]\n";
  return 2;
}
