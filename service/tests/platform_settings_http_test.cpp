// The operator's service-wide settings: defaults, ranges, who reads and who changes them, and
// the customer-service callback's secret (made on the first save, kept sealed, shown only to
// managers).
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/application.h"
#include "platform_settings/platform_settings.h"
#include "store/membership_store.h"
#include "store/platform_settings_store.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/seeding.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using nlohmann::json;
using testing::Browser;

// Each test starts an Application of its own and talks to it over HTTP as browsers signed in under
// different roles, comparing whole JSON answers. The fixture seeds a manager, a viewer and a
// tenant's member, so a test only signs in whom it needs. Changes go in through the endpoints; a
// few checks then open a database connection to see what other code would read and what is really
// stored. Because the data directory is new for each test, the expected defaults depend on no
// earlier save.
const std::string kSaas = "/api/v1/saas/";

class PlatformSettingsHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    app_ = std::make_unique<Application>(settings_, log_.log());
    port_ = app_->bind();
    // Serving starts after bind(), which yields the port the browsers connect to.
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
    operatorWith("settings.manager", {"platform.settings.view", "platform.settings.manage"});
    operatorWith("settings.viewer", {"platform.settings.view"});
    const auto tenant = testing::seedTenant(*app_, "甲商行");
    // This user belongs to a tenant and gets no platform permission, which makes it the signed-in
    // caller who must be turned away.
    testing::seedMember(*app_, tenant, testing::seedUser(*app_, "admin.a"), true);
  }

  void operatorWith(const std::string& username, std::vector<std::string> permissions) {
    testing::seedPlatformOperator(*app_, username, std::move(permissions));
  }

  Browser signedIn(const std::string& username) {
    return testing::signedInBrowser(port_, username, testing::kSeedPassword);
  }

  // The ASSERT leaves only this helper, not the test, so a loop over cases goes on to its next
  // entry when a request got no answer. `what` names the case in the failure message.
  static void expectRefused(const httplib::Result& result, int status, const std::string& message,
                            const std::string& what) {
    ASSERT_TRUE(result) << what;
    EXPECT_EQ(result->status, status) << what << ": " << result->body;
    EXPECT_EQ(json::parse(result->body, nullptr, false).value("message", ""), message) << what;
  }

  // Members are destroyed in reverse order: serving_ goes before the application it refers to, and
  // the settings, log and directory outlast both.
  testing::TempDir dir_;
  testing::CapturedLog log_;
  Settings settings_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
};

TEST_F(PlatformSettingsHttpTest, DefaultsRangesAndTheStoredAnswer) {
  auto manager = signedIn("settings.manager");
  // Comparing the whole body also catches a missing or an additional field.
  EXPECT_EQ(testing::answerBody(manager.get(kSaas + "recent-navigation-settings")),
            json({{"limit", 8}}));
  EXPECT_EQ(testing::answerBody(manager.get(kSaas + "renovate-settings")),
            json({{"delaySeconds", 15}, {"batchGapMinutes", 0}, {"accountGapSeconds", 0}}));
  EXPECT_EQ(testing::answerBody(manager.get(kSaas + "session-check-settings")),
            json({{"intervalMinutes", 3}}));
  EXPECT_EQ(testing::answerBody(manager.get(kSaas + "sync-settings")),
            json({{"intervalMinutes", 20}}));

  // The values lie just outside the limits: 0 and 51 for 1 to 50, and 1441 for a day's 1440
  // minutes. The last one is the largest unsigned 64-bit number; read as a signed number it would
  // become -1 and get the message for the minimum instead of the maximum.
  const struct {
    std::string path;
    json body;
    std::string message;
  } refused[] = {
      {"recent-navigation-settings", {{"limit", 0}}, "最少 1 条"},
      {"recent-navigation-settings", {{"limit", 51}}, "最多 50 条"},
      {"recent-navigation-settings", {{"limit", 5.5}}, "请输入整数"},
      {"recent-navigation-settings", {{"limit", "8"}}, "请输入整数"},
      {"recent-navigation-settings", json::object(), "请输入保留数量"},
      {"renovate-settings",
       {{"delaySeconds", -1}, {"batchGapMinutes", 0}, {"accountGapSeconds", 0}},
       "最少 0 秒"},
      {"renovate-settings",
       {{"delaySeconds", 0}, {"batchGapMinutes", 1441}, {"accountGapSeconds", 0}},
       "最多 1440 分钟"},
      {"session-check-settings", {{"intervalMinutes", 61}}, "最多 60 分钟"},
      {"sync-settings", {{"intervalMinutes", 18446744073709551615ULL}}, "最多 1440 分钟"},
  };
  for (const auto& item : refused) {
    expectRefused(manager.put(kSaas + item.path, item.body), 400, item.message, item.body.dump());
  }

  // Zero is accepted here where -1 was refused above, so the lower limit itself is a valid value.
  const json renovate = {{"delaySeconds", 0}, {"batchGapMinutes", 30}, {"accountGapSeconds", 600}};
  EXPECT_EQ(testing::answerBody(manager.put(kSaas + "renovate-settings", renovate)), renovate);
  EXPECT_EQ(testing::answerBody(manager.put(kSaas + "sync-settings", {{"intervalMinutes", 30}})),
            json({{"intervalMinutes", 30}}));
  EXPECT_EQ(testing::answerBody(manager.get(kSaas + "renovate-settings")), renovate);
  // The service's own readers must see the saved 30, while the session check, which nobody saved,
  // still gives its default of 3.
  auto connection = app_->database().connect();
  EXPECT_EQ(platform_settings::syncIntervalMinutes(*connection), 30);
  EXPECT_EQ(platform_settings::sessionCheckMinutes(*connection), 3);
}

TEST_F(PlatformSettingsHttpTest, ViewersReadManagersChangeAndTenantsNeither) {
  auto viewer = signedIn("settings.viewer");
  EXPECT_EQ(testing::answerBody(viewer.get(kSaas + "sync-settings")),
            json({{"intervalMinutes", 20}}));
  expectRefused(viewer.put(kSaas + "sync-settings", {{"intervalMinutes", 5}}), 403,
                "没有权限执行此操作", "a viewer's change");
  auto tenantAdmin = signedIn("admin.a");
  // Makes sure there is an answer before the next line dereferences one.
  ASSERT_TRUE(tenantAdmin.get(kSaas + "sync-settings"));
  EXPECT_EQ(tenantAdmin.get(kSaas + "sync-settings")->status, 403);
  // A browser without a sign-in gets 401, whereas a signed-in user lacking the permission gets
  // 403.
  EXPECT_EQ(Browser(port_).get(kSaas + "sync-settings")->status, 401);
}

TEST_F(PlatformSettingsHttpTest, TheCallbackSecretIsMadeOnceSealedAndShownOnlyToManagers) {
  auto manager = signedIn("settings.manager");
  // Reading before any save shows an empty secret, so a read does not create one.
  EXPECT_EQ(testing::answerBody(manager.get(kSaas + "cs-callback")),
            json({{"url", ""}, {"secret", ""}}));
  // In turn: a foreign scheme, no host, a space in the host, and no scheme.
  for (const auto& url :
       {"ftp://cs.example.com/hook", "https://", "http://a b", "cs.example.com"}) {
    expectRefused(manager.put(kSaas + "cs-callback", {{"url", url}}), 400,
                  "须为 http 或 https 开头的完整网址", url);
  }
  // The prefix has 23 characters, so the address is 503 long and breaks only the limit of 500.
  expectRefused(manager.put(kSaas + "cs-callback",
                            {{"url", "https://cs.example.com/" + std::string(480, 'a')}}),
                400, "最多500字", "a long address");

  const auto saved = testing::answerBody(
      manager.put(kSaas + "cs-callback", {{"url", "  https://cs.example.com/hook  "}}));
  EXPECT_EQ(saved.value("url", ""), "https://cs.example.com/hook");
  const auto secret = saved.value("secret", "");
  EXPECT_EQ(secret.size(), 64u);
  // Kept: a save without asking keeps the secret; asking replaces it.
  const auto emptied = testing::answerBody(manager.put(kSaas + "cs-callback", {{"url", ""}}));
  // An empty address is a valid save, unlike the malformed ones above.
  EXPECT_EQ(emptied, json({{"url", ""}, {"secret", secret}}));
  const auto renewed = testing::answerBody(manager.put(
      kSaas + "cs-callback", {{"url", "http://10.0.0.5/hook"}, {"regenerateSecret", true}}));
  EXPECT_NE(renewed.value("secret", ""), secret);

  // Sealed at rest: the stored setting does not hold the secret.
  auto connection = app_->database().connect();
  const auto stored = store::PlatformSettingsStore(*connection).get("csCallback");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->dump().find(renewed.value("secret", "")), std::string::npos);
  // Reading with the application's secrets gives back the plain value, so sealing can be undone by
  // the service itself.
  EXPECT_EQ(platform_settings::readCallback(*connection, app_->services().secrets).secret,
            renewed.value("secret", ""));

  // The viewer sees the address, but the secret is blank although one exists by now.
  auto viewer = signedIn("settings.viewer");
  EXPECT_EQ(testing::answerBody(viewer.get(kSaas + "cs-callback")),
            json({{"url", "http://10.0.0.5/hook"}, {"secret", ""}}));
}

}  // namespace
}  // namespace lx
