// Two service instances on one PostgreSQL database, as a deployment behind a load balancer runs
// them: a browser may reach either one with every call, and neither may know less than the
// other. Runs where the tests have a PostgreSQL server (LX_TEST_POSTGRESQL).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <future>
#include <memory>
#include <set>

#include "app/application.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/sealing.h"
#include "tests/test_database.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using nlohmann::json;

constexpr const char* kPassword = "Demo-pass-1";

struct Instance {
  explicit Instance(Settings settings)
      : app(std::move(settings), log.log()), port(app.bind()), serving(app) {}

  testing::CapturedLog log;
  Application app;
  int port;
  testing::Serving<Application> serving;
};

class SharedInstancesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::testPostgresServer().empty()) GTEST_SKIP() << "needs LX_TEST_POSTGRESQL";
    auto first = testing::applicationSettings(firstDir_);
    first.demo = true;
    first.demoPassword = kPassword;
    first_ = std::make_unique<Instance>(first);
    // The second shares the store and the keys: the same sealing key (both copy the fixture
    // key) and the first one's secret key.
    auto second = testing::applicationSettings(secondDir_);
    second.database = first.database;
    second.secretKeyFile = first.dataDir / "secret.key";
    second_ = std::make_unique<Instance>(second);
  }

  // A browser on `instance` carrying the cookies of `from` (the load balancer sent the next
  // call elsewhere).
  static testing::Browser follow(const testing::Browser& from, const Instance& instance) {
    testing::Browser browser(instance.port);
    browser.cookies = from.cookies;
    return browser;
  }

  json accountForm(testing::Browser& browser, const std::string& login) {
    const auto games = testing::answerBody(browser.get("/api/v1/games"), 200);
    const auto& game = games.at("items").at(0);
    json form = {{"gameId", game.value("id", "")},
                 {"loginAccount", login},
                 {"password", "game-pass-1"},
                 {"sellingPrice", "100.00"},
                 {"tagIds", json::array()}};
    if (const auto types = game.value("accountTypes", json::array()); !types.empty()) {
      form["accountType"] = types.at(0).value("code", "");
    }
    return form;
  }

  testing::TempDir firstDir_;
  testing::TempDir secondDir_;
  std::unique_ptr<Instance> first_;
  std::unique_ptr<Instance> second_;
};

TEST_F(SharedInstancesTest, ASignInOnOneInstanceHoldsOnTheOther) {
  testing::Browser onFirst(first_->port);
  ASSERT_EQ(onFirst.login("demo", kPassword)->status, 200);
  auto onSecond = follow(onFirst, *second_);
  // Reads, and a change that needs the session's CSRF token.
  EXPECT_EQ(onSecond.get("/api/v1/game-accounts?pageSize=1")->status, 200);
  const auto created = testing::answerBody(
      onSecond.postSealed("/api/v1/game-accounts", accountForm(onSecond, "shared-login-1")), 201);
  EXPECT_EQ(onFirst.get("/api/v1/game-accounts/" + created.value("id", ""))->status, 200);
  // Signed out on the second: the first no longer knows the session either.
  EXPECT_EQ(onSecond.postEmpty("/api/v1/auth/logout")->status, 204);
  EXPECT_EQ(onFirst.get("/api/v1/game-accounts?pageSize=1")->status, 401);
}

TEST_F(SharedInstancesTest, ASealedBodyOpensOnceAcrossInstances) {
  testing::Browser probe(first_->port);
  const auto keys = json::parse(probe.get("/api/v1/common/jwe/public_keys")->body);
  const auto jwk = keys.at("keys").at(0);
  testing::SealHeader header;
  header.kid = jwk.at("kid").get<std::string>();
  header.iat =
      std::chrono::duration_cast<std::chrono::seconds>(systemClock()().time_since_epoch()).count();
  const json login = {
      {"username", "demo"}, {"password", kPassword}, {"rememberAccount", false}, {"client", "web"}};
  const auto sealed = testing::seal(testing::publicKeyFromJwk(jwk).get(), header, login.dump());
  const auto send = [&](const Instance& instance) {
    httplib::Client client("127.0.0.1", instance.port);
    return client.Post("/api/v1/auth/login", sealed, "application/jose");
  };
  EXPECT_EQ(send(*first_)->status, 200);
  const auto replayed = send(*second_);
  ASSERT_TRUE(replayed);
  EXPECT_EQ(replayed->status, 400);
  EXPECT_EQ(json::parse(replayed->body).value("code", ""), "INVALID_SEALED_BODY");
}

TEST_F(SharedInstancesTest, OneIdempotencyKeySentToBothAtOnceCreatesOneAccount) {
  testing::Browser onFirst(first_->port);
  ASSERT_EQ(onFirst.login("demo", kPassword)->status, 200);
  const auto before =
      testing::answerBody(onFirst.get("/api/v1/game-accounts?pageSize=1"), 200).value("total", -1);
  const json form = accountForm(onFirst, "twice-sent-login");
  for (int round = 0; round < 3; ++round) {
    const std::string key = "5b1c2d3e-4f50-4a6b-8c7d-9e0f1a2b3c4" + std::to_string(round);
    const auto send = [&](const Instance& instance) {
      auto browser = follow(onFirst, instance);
      browser.extraHeaders["Idempotency-Key"] = key;
      json body = form;
      body["loginAccount"] = "twice-sent-login-" + std::to_string(round);
      const auto answer = browser.postSealed("/api/v1/game-accounts", body);
      return answer ? std::make_pair(answer->status, answer->body) : std::make_pair(0, "");
    };
    auto onOne = std::async(std::launch::async, send, std::cref(*first_));
    auto onOther = std::async(std::launch::async, send, std::cref(*second_));
    const auto [firstStatus, firstBody] = onOne.get();
    const auto [secondStatus, secondBody] = onOther.get();
    ASSERT_EQ(firstStatus, 201) << firstBody;
    ASSERT_EQ(secondStatus, 201) << secondBody;
    EXPECT_EQ(json::parse(firstBody).value("id", "a"), json::parse(secondBody).value("id", "b"));
  }
  const auto after =
      testing::answerBody(onFirst.get("/api/v1/game-accounts?pageSize=1"), 200).value("total", -1);
  EXPECT_EQ(after, before + 3);
}

TEST_F(SharedInstancesTest, GuessesSpreadOverInstancesCountTogether) {
  for (int guess = 0; guess < 6; ++guess) {
    testing::Browser guesser(guess % 2 == 0 ? first_->port : second_->port);
    const auto answer = guesser.login("demo.sales", "wrong-password-1");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, guess < 5 ? 401 : 429) << guess;
  }
  // The right password is refused on both while the name is locked.
  for (const auto* instance : {first_.get(), second_.get()}) {
    testing::Browser owner(instance->port);
    EXPECT_EQ(owner.login("demo.sales", kPassword)->status, 429);
  }
}

}  // namespace
}  // namespace lx
