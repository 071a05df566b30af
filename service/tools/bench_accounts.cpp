// Benchmark helper for the inventory (not part of the service):
//
//   lx-bench-accounts seed --data DIR --count N [--database STORE]
//       makes a store with one tenant, three games and N accounts written by the store's bulk
//       path in transactions of 50 000, rebuilds the running figures, brings the planner's
//       statistics up to date, and writes DIR/bench.json with the first game's id and a session
//       token of the tenant's administrator (so no sign-in is needed). The store is STORE (as
//       the service's --database: a postgresql:// URL, sqlite:PATH) or SQLite in DIR; DIR holds
//       the keys either way, so a service started with --data DIR accepts the token.
//   lx-bench-accounts measure --port P --token T --path PATH [--count N] [--max-seconds S]
//       sends N GET requests (after a warm-up; fewer, but at least 5, once S seconds are spent)
//       and prints, space-separated, the p50, p95 and slowest times in ms, the total the answer
//       reports and the number of requests timed.
//   lx-bench-accounts create --ports P[,P…] --token T --game G [--clients 16] [--seconds 10]
//       account creates as the interface sends them (a sealed body with a game password, an
//       idempotency key), by --clients clients at once on kept-alive connections, client i to
//       the i-th port round the list; counts for --seconds after a 2 s warm-up and prints,
//       space-separated, creates per second, the p50 and p95 times in ms and the failed creates.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/application.h"
#include "auth/sessions.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/log.h"
#include "common/utc_time.h"
#include "game_accounts/account.h"
#include "reference/records.h"
#include "store/catalog_store.h"
#include "store/game_account_store.h"
#include "store/membership_store.h"
#include "store/planner_statistics.h"
#include "tenants/tenant_setup.h"
#include "tests/sealing.h"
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
  settings.database = optionOr(values, "--database", "");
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
  const auto seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const auto statisticsStarted = Clock::now();
  lx::store::refreshPlannerStatistics(*connection);
  const auto statisticsSeconds =
      std::chrono::duration<double>(Clock::now() - statisticsStarted).count();

  lx::auth::Session details;
  details.userId = userId;
  details.workspace = lx::auth::Workspace::Tenant;
  details.tenantId = tenantId;
  details.client = "web";
  const auto session = app.services().sessions.start(*connection, details);
  std::ofstream(dataDir / "bench.json")
      << json({{"gameId", games[0]}, {"token", session.token}, {"tenantId", tenantId}}).dump();
  std::printf("seeded %ld accounts on %s in %.1f s (statistics: %.1f s)\n", count,
              std::string(connection->dialect().name).c_str(), seconds, statisticsSeconds);
  return 0;
}

int measure(const std::map<std::string, std::string>& values) {
  const int port = std::stoi(optionOr(values, "--port", "0"));
  const auto token = optionOr(values, "--token", "");
  const auto path = optionOr(values, "--path", "/api/v1/game-accounts");
  const int count = std::stoi(optionOr(values, "--count", "100"));
  // A time budget (0: none) cuts a slow combination short: the warm-up once it has taken a fifth
  // of it, the timed requests once it is spent and at least 5 were timed.
  const double budgetMs = 1000 * std::stod(optionOr(values, "--max-seconds", "0"));
  const auto spent = [&](Clock::time_point since, double share) {
    return budgetMs > 0 && millisSince(since) > budgetMs * share;
  };
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(60));
  const httplib::Headers headers = {{"Cookie", "lx_session=" + token}};
  std::int64_t total = -1;
  // One request: its time in ms, or nothing (reported) when it failed.
  const auto timed = [&]() -> std::optional<double> {
    const auto start = Clock::now();
    const auto result = client.Get(path, headers);
    const auto ms = millisSince(start);
    if (!result || result->status != 200) {
      std::cerr << "request failed: " << (result ? result->body : "no answer") << "\n";
      return std::nullopt;
    }
    if (total < 0) total = json::parse(result->body).value("total", std::int64_t{-1});
    return ms;
  };
  const auto warmUp = Clock::now();
  for (int i = 0; i < 5 && !spent(warmUp, 0.2); ++i) {
    if (!timed()) return 1;
  }
  std::vector<double> times;
  const auto timing = Clock::now();
  while (static_cast<int>(times.size()) < count && (times.size() < 5 || !spent(timing, 1))) {
    const auto ms = timed();
    if (!ms) return 1;
    times.push_back(*ms);
  }
  std::printf("%.1f %.1f %.1f %lld %zu\n", percentile(times, 0.50), percentile(times, 0.95),
              percentile(times, 1.0), static_cast<long long>(total), times.size());
  return 0;
}

// The value of cookie `name` that an answer sets; empty when it sets none.
std::string setCookie(const httplib::Result& result, std::string_view name) {
  const auto [first, last] = result->headers.equal_range("Set-Cookie");
  for (auto it = first; it != last; ++it) {
    const std::string_view line = it->second;
    if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == '=') {
      const auto value = line.substr(name.size() + 1);
      return std::string(value.substr(0, value.find(';')));
    }
  }
  return {};
}

// What a client needs of one service: its sealing key, and the headers of the signed-in user
// (the session cookie and the session's XSRF token, cookie and header).
struct Target {
  int port = 0;
  lx::testing::PublicKey key;
  std::string kid;
  httplib::Headers headers;
};

Target target(int port, const std::string& token) {
  httplib::Client client("127.0.0.1", port);
  const httplib::Headers session = {{"Cookie", "lx_session=" + token}};
  const auto keys = client.Get("/api/v1/common/jwe/public_keys", session);
  if (!keys || keys->status != 200) {
    throw std::runtime_error("no sealing key at port " + std::to_string(port) + ": " +
                             (keys ? keys->body : "no answer"));
  }
  const auto jwk = json::parse(keys->body).at("keys").at(0);
  const auto xsrf = setCookie(keys, "XSRF-TOKEN");
  if (xsrf.empty()) throw std::runtime_error("the service set no XSRF-TOKEN cookie");
  return {port,
          lx::testing::publicKeyFromJwk(jwk),
          jwk.at("kid").get<std::string>(),
          {{"Cookie", "lx_session=" + token + "; XSRF-TOKEN=" + xsrf}, {"X-XSRF-TOKEN", xsrf}}};
}

// One finished create: when it ended, how long it took, whether the account was made.
struct Outcome {
  Clock::time_point end;
  double ms = 0;
  bool created = false;
};

int create(const std::map<std::string, std::string>& values) {
  const auto token = optionOr(values, "--token", "");
  const auto gameId = optionOr(values, "--game", "");
  const int clients = std::stoi(optionOr(values, "--clients", "16"));
  const std::chrono::seconds length(std::stoi(optionOr(values, "--seconds", "10")));
  std::stringstream ports(optionOr(values, "--ports", ""));
  if (ports.str().empty() || token.empty() || gameId.empty() || clients < 1) {
    std::cerr << "create needs --ports, --token, --game and --clients of 1 or more\n";
    return 2;
  }
  std::vector<Target> targets;
  for (std::string port; std::getline(ports, port, ',');) {
    targets.push_back(target(std::stoi(port), token));
  }

  std::mutex mutex;
  std::vector<Outcome> outcomes;
  std::string firstFailure;
  std::atomic<bool> done{false};
  const auto run = lx::randomHex(4);  // logins stay unique when the same store is used again
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(clients));
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&, i] {
      const Target& to = targets[static_cast<std::size_t>(i) % targets.size()];
      httplib::Client client("127.0.0.1", to.port);
      client.set_keep_alive(true);
      client.set_read_timeout(std::chrono::seconds(30));
      for (long n = 0; !done; ++n) {
        const json form = {
            {"gameId", gameId},
            {"accountType", "T1"},
            {"loginAccount", "w" + run + "-" + std::to_string(i) + "-" + std::to_string(n)},
            {"password", "Game-Pass-" + std::to_string(n)},
            {"costPrice", "80.50"},
            {"sellingPrice", "128.00"},
            {"realNameStatus", "可二次"},
            {"tagIds", json::array()}};
        lx::testing::SealHeader header;
        header.kid = to.kid;
        header.iat =
            std::chrono::duration_cast<std::chrono::seconds>(lx::systemClock()().time_since_epoch())
                .count();
        const auto sealed = lx::testing::seal(to.key.get(), header, form.dump());
        auto headers = to.headers;
        headers.emplace("Idempotency-Key", lx::newId());
        const auto start = Clock::now();
        const auto result =
            client.Post("/api/v1/game-accounts", headers, sealed, "application/jose");
        const Outcome outcome{Clock::now(), millisSince(start), result && result->status == 201};
        const std::lock_guard lock(mutex);
        outcomes.push_back(outcome);
        if (!outcome.created && firstFailure.empty()) {
          firstFailure = result ? std::to_string(result->status) + " " + result->body
                                : "no answer (" + httplib::to_string(result.error()) + ")";
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));  // every client connected and busy
  const auto from = Clock::now();
  std::this_thread::sleep_for(length);
  const auto until = Clock::now();
  done = true;
  for (auto& thread : threads) thread.join();

  // Creates that ended inside the window count; their times give the percentiles.
  std::vector<double> times;
  int failed = 0;
  for (const auto& outcome : outcomes) {
    if (outcome.end < from || outcome.end > until) continue;
    if (outcome.created) {
      times.push_back(outcome.ms);
    } else {
      ++failed;
    }
  }
  if (!firstFailure.empty()) std::cerr << "a create failed: " << firstFailure << "\n";
  const double seconds = std::chrono::duration<double>(until - from).count();
  std::printf("%.1f %.1f %.1f %d\n", static_cast<double>(times.size()) / seconds,
              percentile(times, 0.50), percentile(times, 0.95), failed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "seed") return seed(lx::bench::options(argc, argv, 2));
    if (command == "measure") return measure(lx::bench::options(argc, argv, 2));
    if (command == "create") return create(lx::bench::options(argc, argv, 2));
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  std::cerr << "usage: lx-bench-accounts seed --data DIR --count N [--database STORE]\n"
               "       lx-bench-accounts measure --port P --token T --path PATH [--count N]"
               " [--max-seconds S]\n"
               "       lx-bench-accounts create --ports P[,P…] --token T --game G [--clients N]"
               " [--seconds S]\n";
  return 2;
}
