// The calls of the assembled service, on a scratch data directory.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "app/application.h"
#include "store/database.h"
#include "tests/app_support.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using nlohmann::json;

// Starts the assembled application on a scratch data directory and a free loopback port, then
// checks its answers to callers who have not signed in. The constructor builds, binds and serves
// in that order, and get() sends a plain request without cookies. One test adds a route of its own
// to see how a store error thrown by a handler reaches the client.
class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() {
    settings_ = testing::applicationSettings(dir_);
    app_ = std::make_unique<Application>(settings_, log_.log());
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
  }

  httplib::Result get(const std::string& path) {
    httplib::Client client("127.0.0.1", port_);
    return client.Get(path);
  }

  testing::TempDir dir_;
  testing::CapturedLog log_;
  Settings settings_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
};

TEST_F(ApplicationTest, PlatformProfileStartsWithItsDefaults) {
  auto result = get("/api/v1/public/platform-profile");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // The whole object is compared, so a member added to or dropped from this public answer fails
  // the test.
  EXPECT_EQ(json::parse(result->body), json({{"name", "砺星号商工作台"},
                                             {"phone", ""},
                                             {"wechat", ""},
                                             {"email", ""},
                                             {"hours", ""},
                                             {"icp", ""},
                                             {"registrationOpen", false}}));
}

TEST_F(ApplicationTest, AuthStatusAnswersWithoutASessionAndMeIsUnauthenticated) {
  auto status = get("/api/v1/auth/status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, 200);
  const auto body = json::parse(status->body);
  EXPECT_EQ(body["authenticated"], false);
  // A UTC time with exactly three decimals, such as 2024-01-02T03:04:05.678Z.
  EXPECT_TRUE(std::regex_match(body.value("serverTime", ""),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));

  auto me = get("/api/v1/auth/me");
  ASSERT_TRUE(me);
  EXPECT_EQ(me->status, 401);
  const auto error = json::parse(me->body);
  EXPECT_EQ(error["code"], "UNAUTHENTICATED");
  EXPECT_EQ(error["message"], "登录已失效，请重新登录");
  // The id in the body must equal the one in the header, so that either can be used to find the
  // request.
  EXPECT_EQ(error["requestId"], me->get_header_value("X-Request-Id"));
}

TEST_F(ApplicationTest, AStoreThatStaysLockedIsABusyAnswerNotAServerError) {
  // Public, so the request reaches the handler without a session instead of ending as a 401.
  http::RouteOptions open;
  open.isPublic = true;
  app_->router().get(
      "/api/v1/test/locked",
      [](http::Request&) -> http::Reply {
        // Thrown directly, which tests the mapping to 503 without having to hold a real database
        // lock.
        throw store::StoreError(store::StoreError::Kind::Busy, "database is locked");
      },
      open);
  auto result = get("/api/v1/test/locked");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 503);
  EXPECT_EQ(result->get_header_value("Retry-After"), "1");
  const auto error = json::parse(result->body);
  EXPECT_EQ(error["code"], "STORE_BUSY");
  EXPECT_EQ(error["message"], "服务繁忙，请稍后重试");
}

}  // namespace
}  // namespace lx
