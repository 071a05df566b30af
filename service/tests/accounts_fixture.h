// The inventory's HTTP fixture: two tenants (an administrator and a recovery clerk in the first),
// two games with one text attribute each, and helpers to create and store accounts.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "attributes/attribute_records.h"
#include "common/ids.h"
#include "game_accounts/account.h"
#include "store/attribute_store.h"
#include "store/catalog_store.h"
#include "store/game_account_store.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/seeding.h"
#include "tests/test_support.h"

namespace lx {

using nlohmann::json;
using testing::Browser;
using testing::seedMember;
using testing::seedTenant;
using testing::seedUser;

// Runs a complete application on its own port for each test and talks to it over HTTP, while the
// seeding helpers write straight to the database behind it. SetUp creates the settings, the
// application and the serving object in that order, then seeds tenants, users and games and keeps
// their ids for the tests. The request helpers build an account form, post it sealed and check the
// answer; stored() goes around the API and inserts through the store. The seeding helpers
// dereference app_, so they work only once SetUp has created it.
inline constexpr const char* kPassword = testing::kSeedPassword;
inline constexpr const char* kGamePassword = "Game-Pass-Plain-77";
inline const std::string kAccounts = "/api/v1/game-accounts";

class AccountsHttpTest : public ::testing::Test {
 protected:
  // bind() supplies the port that signedIn() needs, so it comes before any browser. Users are
  // seeded before their memberships because member() takes the id that user() returns.
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    app_ = std::make_unique<Application>(settings_, log_.log());
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
    tenantA_ = tenant("甲商行");
    tenantB_ = tenant("乙商行");
    adminId_ = user("admin.a");
    member(tenantA_, adminId_, true);
    clerkId_ = user("clerk.a");
    member(tenantA_, clerkId_, false, {"recovery"});
    member(tenantB_, user("admin.b"), true);
    gameX_ = game("GX", "甲游戏", "DX");
    gameY_ = game("GY", "乙游戏", "DY");
  }

  std::string tenant(const std::string& name) { return seedTenant(*app_, name); }

  std::string user(const std::string& username) { return seedUser(*app_, username); }

  void member(const std::string& tenantId, const std::string& userId, bool isAdmin,
              std::vector<std::string> roles = {}) {
    seedMember(*app_, tenantId, userId, isAdmin, std::move(roles));
  }

  // A game with the account type "T1" and one text attribute whose id is `definitionId`.
  std::string game(const std::string& code, const std::string& name,
                   const std::string& definitionId) {
    auto connection = app_->database().connect();
    reference::Game game;
    game.id = newId();
    game.code = code;
    game.name = name;
    // Braced pairs become a JSON object, so this is an array holding one object. Its code T1 is
    // the account type that form() sends.
    game.accountTypes = json::array({{{"code", "T1"}, {"name", "官服"}, {"enabled", true}}});
    store::CatalogStore(*connection).insertGame(game, testing::appNow(*app_));
    attributes::AttributeDefinition definition;
    definition.id = definitionId;
    definition.gameId = game.id;
    definition.code = definitionId;
    definition.label = "段位";
    definition.controlType = "text";
    definition.valueType = "string";
    store::AttributeStore(*connection).insertDefinition(definition);
    return game.id;
  }

  // A platform user whose role designs attributes.
  void designer(const std::string& username) {
    testing::seedPlatformOperator(
        *app_, username, {"platform.attributes.view", "platform.attributes.manage"}, "属性设计");
  }

  // An account put straight into tenant A's store, in a state the actions here cannot reach
  // (listed, on sale, sold, in an after-sale); `adjust` sets the rest.
  std::string stored(game_accounts::SaleStatus status, game_accounts::Health health,
                     const std::function<void(game_accounts::GameAccount&)>& adjust = {}) {
    auto connection = app_->database().connect();
    store::GameAccountStore accounts(*connection, tenantA_);
    game_accounts::GameAccount account;
    account.id = newId();
    account.tenantId = tenantA_;
    account.number = accounts.nextNumber();
    account.gameId = gameX_;
    // The login is built from the tenant's next number, so callers need not invent one for each
    // stored account.
    account.loginAccount = "stored-" + account.number;
    account.status = status;
    account.health = health;
    account.createdBy = clerkId_;
    account.createdAt = account.updatedAt = testing::appNow(*app_);
    // Runs after the defaults and before the insert, so it can replace any field, the creator
    // included. An empty function is skipped.
    if (adjust) adjust(account);
    accounts.insert(account);
    return account.id;
  }

  Browser signedIn(const std::string& username) {
    return testing::signedInBrowser(port_, username, kPassword);
  }

  // Prices travel as decimal strings. The cost is fixed at 80.50, so only the selling price varies
  // between accounts.
  json form(const std::string& login, const std::string& price = "100.00") const {
    return {{"gameId", gameX_},          {"accountType", "T1"},       {"loginAccount", login},
            {"password", kGamePassword}, {"costPrice", "80.50"},      {"sellingPrice", price},
            {"tagIds", json::array()},   {"realNameStatus", "可二次"}};
  }

  json create(Browser& browser, const json& body) {
    return bodyOf(browser.postSealed(kAccounts, body), 201);
  }

  static json bodyOf(const httplib::Result& result, int status = 200) {
    return testing::answerBody(result, status);
  }

  // Must return void, because ASSERT_TRUE leaves by a plain return; that ends this helper but not
  // the calling test. With an empty code only the status is compared.
  static void expectError(const httplib::Result& result, int status, const std::string& code = "") {
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, status) << result->body;
    if (!code.empty()) {
      EXPECT_EQ(json::parse(result->body, nullptr, false).value("code", ""), code);
    }
  }

  // Members are destroyed in reverse order: serving_ goes before the app_ it was built on, and
  // app_ before the log and the directory it was set up with.
  testing::TempDir dir_;
  testing::CapturedLog log_;
  Settings settings_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
  std::string tenantA_;
  std::string tenantB_;
  std::string adminId_;
  std::string clerkId_;
  std::string gameX_;
  std::string gameY_;
};

}  // namespace lx
