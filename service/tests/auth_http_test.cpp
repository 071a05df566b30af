// Signing in, workspaces, CSRF, registration and the first-credentials change against the
// assembled service on a scratch store.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>

#include "app/application.h"
#include "auth/request_context.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "store/login_record_store.h"
#include "store/membership_store.h"
#include "store/operation_log_store.h"
#include "store/platform_profile_store.h"
#include "store/tenant_store.h"
#include "store/user_store.h"
#include "tenants/tenant_setup.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/seeding.h"
#include "tests/test_support.h"
#include "users/accounts.h"

namespace lx {
namespace {

using nlohmann::json;
using testing::Browser;
using testing::seedMember;
using testing::seedTenant;
using testing::seedUser;

// Drives the assembled application over HTTP as a page would, and checks what a session may do
// while accounts, tenants and rights change under it. Tests call start() first, because seeding
// needs app_ and browsers need port_. They then write users, tenants and memberships straight to
// the store and work through Browser objects, which keep cookies between calls. Rights are probed
// through a test route that takes a permission key in its path. Time comes from clock_, which
// feeds both the application and the browsers.
constexpr const char* kAdminPassword = testing::kTestAdminPassword;
constexpr const char* kPassword = testing::kSeedPassword;

// start() is called by the tests rather than by SetUp, so that a test can ask for demo data or
// start a second application over the same store.
class AuthHttpTest : public ::testing::Test {
 protected:
  void start(bool demo = false) {
    // A restart keeps the settings and the store.
    if (settings_.dataDir.empty()) settings_ = testing::applicationSettings(dir_);
    // A second accepted origin besides the service's own; the cross-site test uses it for its
    // "configured origin" row.
    settings_.allowedOrigins = {"https://shop.example.com"};
    settings_.demo = demo;
    // Demo accounts get the same password as seeded users, so kPassword signs in both.
    settings_.demoPassword = demo ? kPassword : "";
    // The application gets the manual clock, so locks and session ages move when a test advances
    // clock_.
    app_ = std::make_unique<Application>(settings_, log_.log(), clock_.clock());
    // A business call, to see what the sign-in checks let through.
    app_->router().get("/api/v1/test/business/{key}", [](http::Request& request) {
      // The key comes from the path, so one route can probe any permission. Nothing here looks at
      // a refusal: require() has to end the request itself, and the 200 is reached only when the
      // caller holds the key.
      const auto& access =
          auth::require(request, auth::PermissionKey::fromText(request.param("key")));
      return http::Reply::json({{"user", access.user.username}});
    });
    // The settings ask for port 0; the port in use is known only after bind().
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
  }

  TimePoint now() const { return clock_.now(); }
  // Whole seconds since the epoch; the cast drops any fraction.
  std::int64_t nowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
  }
  // The callback reads the clock at each call, so a browser made earlier still sees later
  // advances. It captures `this`, so a browser must not outlive the fixture.
  Browser browser() {
    return Browser(port_, [this] { return nowSeconds(); });
  }

  std::string tenant(const std::string& name, tenants::Mode mode = tenants::Mode::Normal) {
    return seedTenant(*app_, name, mode);
  }

  std::string user(const std::string& username) { return seedUser(*app_, username); }

  void member(const std::string& tenantId, const std::string& userId, bool isAdmin,
              std::vector<std::string> roles = {}) {
    seedMember(*app_, tenantId, userId, isAdmin, std::move(roles));
  }

  // An empty `message` skips the message check. ASSERT_TRUE leaves only this helper when there was
  // no answer; the calling test goes on.
  static void expectError(const httplib::Result& result, int status, const std::string& code,
                          const std::string& message = "") {
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, status) << result->body;
    const auto body = json::parse(result->body, nullptr, false);
    EXPECT_EQ(body.value("code", ""), code) << result->body;
    if (!message.empty()) {
      EXPECT_EQ(body.value("message", ""), message);
    }
  }

  static json bodyOf(const httplib::Result& result, int status = 200) {
    return testing::answerBody(result, status);
  }

  // Destroyed from the bottom up: serving_ before the application it serves, and the application
  // before its clock, log and directory.
  testing::TempDir dir_;
  testing::CapturedLog log_;
  Settings settings_;
  ManualClock clock_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
};

TEST_F(AuthHttpTest, SignInMeWorkspacesSwitchAndSignOut) {
  start();
  const auto first = tenant("一号商行");
  const auto second = tenant("二号商行");
  const auto paused = tenant("维护商行", tenants::Mode::Maintenance);
  const auto foreign = tenant("别家商行");
  const auto zhang = user("zhang.san");
  // One user with a different standing in each tenant: administrator, salesperson, and plain
  // member of one under maintenance. The fourth tenant has no membership at all, so each switch
  // below has its own expected outcome.
  member(first, zhang, true);
  member(second, zhang, false, {"sales"});
  member(paused, zhang, false);

  Browser web = browser();
  const json login = bodyOf(web.login("zhang.san", kPassword));
  EXPECT_EQ(login.value("username", ""), "zhang.san");
  // Looked up by name because the sign-in sets the XSRF-TOKEN cookie as well.
  const auto sessionCookie =
      std::find_if(web.lastSetCookies.begin(), web.lastSetCookies.end(),
                   [](const std::string& line) { return line.rfind("lx_session=", 0) == 0; });
  ASSERT_NE(sessionCookie, web.lastSetCookies.end());
  // 2592000 seconds are 30 days (30 × 86400), the span that the session expiry test works around.
  EXPECT_NE(sessionCookie->find("; Path=/; Max-Age=2592000; SameSite=Lax; HttpOnly"),
            std::string::npos)
      << *sessionCookie;
  EXPECT_EQ(web.cookies.at("lx_session").size(), 43u);

  // The first tenant is where the sign-in starts; every optional member is a value, not null.
  json me = bodyOf(web.get("/api/v1/auth/me"));
  for (const auto& [name, value] : me.items()) EXPECT_FALSE(value.is_null()) << name;
  EXPECT_EQ(me["workspace"], "tenant");
  EXPECT_EQ(me["tenantId"], first);
  EXPECT_EQ(me["tenantName"], "一号商行");
  EXPECT_EQ(me["company"]["name"], "一号商行");
  EXPECT_EQ(me["isAdmin"], true);
  EXPECT_EQ(me["hasWorkspaceChoice"], true);
  EXPECT_EQ(me["canSwitchWorkspace"], true);
  EXPECT_EQ(me["mustChangeCredentials"], false);
  EXPECT_EQ(me["isSuperAdmin"], false);
  EXPECT_EQ(me["userId"], zhang);
  EXPECT_EQ(me["actorId"], zhang);
  EXPECT_TRUE(me["permissions"].is_array());
  EXPECT_NE(std::find(me["permissions"].begin(), me["permissions"].end(), "roles.manage"),
            me["permissions"].end());

  const json workspaces = bodyOf(web.get("/api/v1/auth/workspaces"));
  // Three of the four tenants: the one without a membership is left out.
  ASSERT_EQ(workspaces["items"].size(), 3u);
  EXPECT_EQ(workspaces["items"][0], json({{"workspace", "tenant"},
                                          {"tenantId", first},
                                          {"tenantName", "一号商行"},
                                          {"roleName", "管理员"},
                                          {"label", "一号商行"},
                                          {"mode", "normal"}}));
  // A tenant under maintenance is still listed, with its mode, although switching to it is refused
  // below.
  EXPECT_EQ(workspaces["items"][2]["mode"], "maintenance");

  // The switch answers without a body, so the new workspace, role and rights are read again
  // through /me on the same session.
  EXPECT_EQ(web.post("/api/v1/auth/tenant", {{"tenantId", second}})->status, 204);
  me = bodyOf(web.get("/api/v1/auth/me"));
  EXPECT_EQ(me["tenantId"], second);
  EXPECT_EQ(me["isAdmin"], false);
  EXPECT_EQ(me["roles"], json::array({"sales"}));
  // A reference into `me`, so holds() is good only until `me` is assigned again.
  const auto& keys = me["permissions"];
  auto holds = [&](const char* key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  // Both directions are checked: a salesperson gains the role's own keys and loses those held as
  // administrator of the first tenant.
  EXPECT_TRUE(holds("account.view"));
  EXPECT_TRUE(holds("account.listing-create"));
  EXPECT_FALSE(holds("account.void"));
  EXPECT_FALSE(holds("roles.manage"));

  // A member's tenant under maintenance has its own code; a tenant without membership and an empty
  // id get the same general refusal.
  expectError(web.post("/api/v1/auth/tenant", {{"tenantId", paused}}), 403, "TENANT_MAINTENANCE");
  expectError(web.post("/api/v1/auth/tenant", {{"tenantId", foreign}}), 403, "WORKSPACE_FORBIDDEN");
  expectError(web.post("/api/v1/auth/tenant", {{"tenantId", ""}}), 403, "WORKSPACE_FORBIDDEN");
  EXPECT_EQ(bodyOf(web.get("/api/v1/auth/me"))["tenantId"], second);  // refusals change nothing

  // Copied before the sign-out, which removes the cookie from the browser. Putting it back shows
  // that the session ended on the server and not just in the cookie.
  const std::string token = web.cookies.at("lx_session");
  EXPECT_EQ(web.postEmpty("/api/v1/auth/logout")->status, 204);
  EXPECT_EQ(web.cookies.count("lx_session"), 0u);
  expectError(web.get("/api/v1/auth/me"), 401, "UNAUTHENTICATED", "登录已失效，请重新登录");
  web.cookies["lx_session"] = token;  // the ended session stays ended
  expectError(web.get("/api/v1/auth/me"), 401, "UNAUTHENTICATED");
  // Status answers 200 with false where /me answers 401, so a page can ask whether it is signed in
  // without causing an error.
  EXPECT_EQ(bodyOf(web.get("/api/v1/auth/status"))["authenticated"], false);
}

TEST_F(AuthHttpTest, WrongCredentialsAndDisabledAccountsAreRefused) {
  start();
  const auto shop = tenant("一号商行");
  const auto li = user("li.si");
  member(shop, li, false);

  Browser web = browser();
  // A wrong password and an unknown name get the same code and message, so the answer does not
  // tell which names exist.
  expectError(web.login("li.si", "wrong-password"), 401, "INVALID_CREDENTIALS", "账号或密码错误");
  expectError(web.login("nobody.here", kPassword), 401, "INVALID_CREDENTIALS", "账号或密码错误");
  expectError(web.login("Li.si", kPassword), 401, "INVALID_CREDENTIALS");  // names are exact

  auto connection = app_->database().connect();
  // The tenant is this user's only one, so disabling it leaves no workspace to sign in to.
  store::TenantStore(*connection).setEnabled(shop, false, testing::appNow(*app_));
  expectError(web.login("li.si", kPassword), 403, "TENANT_DISABLED");
  // Switched on again before the account is disabled, so the next refusal can only be about the
  // account.
  store::TenantStore(*connection).setEnabled(shop, true, testing::appNow(*app_));
  store::UserStore(*connection).setEnabled(li, false, testing::appNow(*app_));
  expectError(web.login("li.si", kPassword), 403, "ACCOUNT_DISABLED");
  EXPECT_EQ(web.cookies.count("lx_session"), 0u);

  // A plain JSON body is not accepted where a sealed one is expected.
  expectError(web.post("/api/v1/auth/login", {{"username", "li.si"}, {"password", kPassword}}), 415,
              "UNSUPPORTED_MEDIA_TYPE");
}

TEST_F(AuthHttpTest, PasswordGuessingIsRefusedForAGrowingTime) {
  start();
  const auto shop = tenant("一号商行");
  member(shop, user("li.si"), false);
  Browser web = browser();
  // Five failures at the same instant of the manual clock; the lock shows on the sixth attempt.
  for (int i = 0; i < 5; ++i) {
    expectError(web.login("li.si", "wrong-password"), 401, "INVALID_CREDENTIALS");
  }
  // Locked: even the right password is refused, unchecked, and the refusal is recorded.
  const auto locked = web.login("li.si", kPassword);
  expectError(locked, 429, "TOO_MANY_ATTEMPTS", "尝试次数过多，请 1 分钟后再试");
  EXPECT_EQ(locked->get_header_value("Retry-After"), "60");
  {
    auto connection = app_->database().connect();
    // The newest record belongs to the refused attempt just made, even though its password was
    // never compared.
    const auto records = store::LoginRecordStore(*connection).latest(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].reason, "throttled");
    EXPECT_FALSE(records[0].succeeded);
  }
  // Each further failure doubles the lock.
  clock_.advance(std::chrono::seconds(61));
  // A single failure is enough now, because the earlier five still count: the lock goes from 60
  // seconds to 120.
  expectError(web.login("li.si", "wrong-again"), 401, "INVALID_CREDENTIALS");
  expectError(web.login("li.si", kPassword), 429, "TOO_MANY_ATTEMPTS",
              "尝试次数过多，请 2 分钟后再试");
  // Exactly the length of the second lock, so a lock must be over at its end and not a moment
  // later.
  clock_.advance(std::chrono::minutes(2));
  ASSERT_EQ(web.login("li.si", kPassword)->status, 200);
  // A success starts the name's count again.
  Browser other = browser();
  expectError(other.login("li.si", "wrong-password"), 401, "INVALID_CREDENTIALS");

  // One address guessing many names is locked too, whatever name it tries next.
  clock_.advance(std::chrono::hours(1));
  member(shop, user("wang.wu"), false);
  // Each made-up name fails once, far from the five that lock a name. The refusal of wang.wu, who
  // has no failures and gives the right password, must therefore come from the count kept for the
  // address.
  for (int i = 0; i < 20; ++i) {
    expectError(web.login("guess." + std::to_string(i), kPassword), 401, "INVALID_CREDENTIALS");
  }
  expectError(web.login("wang.wu", kPassword), 429, "TOO_MANY_ATTEMPTS");
}

TEST_F(AuthHttpTest, ARefusedWorkspaceStillListsWorkspaces) {
  start();
  const auto shop = tenant("一号商行");
  const auto wang = user("wang.wu");
  member(shop, wang, false, {"warehouse"});
  Browser web = browser();
  ASSERT_EQ(web.login("wang.wu", kPassword)->status, 200);
  // The warehouse role holds account.void but not account.cost, so one session shows both a
  // granted and a refused key.
  EXPECT_EQ(web.get("/api/v1/test/business/account.void")->status, 200);
  expectError(web.get("/api/v1/test/business/account.cost"), 403, "FORBIDDEN",
              "没有权限执行此操作");

  auto connection = app_->database().connect();
  // Changed while the session is live: the next request must already see it. The answer is 403 and
  // not 401, because the user is still signed in.
  store::TenantStore(*connection).setEnabled(shop, false, testing::appNow(*app_));
  expectError(web.get("/api/v1/auth/me"), 403, "TENANT_DISABLED");
  expectError(web.get("/api/v1/test/business/account.void"), 403, "TENANT_DISABLED");
  // Still a 200, with an empty list, since the only tenant is disabled. A user whose workspace is
  // refused needs this call to see what else is open.
  EXPECT_EQ(bodyOf(web.get("/api/v1/auth/workspaces"))["items"], json::array());

  // The tenant is enabled again before the membership is switched off, which separates the two
  // causes and their codes.
  store::TenantStore(*connection).setEnabled(shop, true, testing::appNow(*app_));
  store::MembershipStore(*connection)
      .setTenantMemberEnabled(shop, wang, false, testing::appNow(*app_));
  expectError(web.get("/api/v1/auth/me"), 403, "WORKSPACE_FORBIDDEN");
  EXPECT_EQ(web.get("/api/v1/auth/workspaces")->status, 200);

  // Without a sign-in both are 401, and so is any business call.
  Browser stranger = browser();
  expectError(stranger.get("/api/v1/auth/workspaces"), 401, "UNAUTHENTICATED");
  expectError(stranger.get("/api/v1/test/business/account.view"), 401, "UNAUTHENTICATED");
}

TEST_F(AuthHttpTest, SessionsSlideAndExpire) {
  start();
  const auto shop = tenant("一号商行");
  member(shop, user("zhao.liu"), true);
  Browser web = browser();
  ASSERT_EQ(web.login("zhao.liu", kPassword)->status, 200);
  using std::chrono::hours;
  // One day short of the 30-day lifetime, so this visit succeeds and renews the session.
  clock_.advance(hours(24 * 29));
  EXPECT_EQ(web.get("/api/v1/auth/me")->status, 200);
  EXPECT_EQ(web.lastSetCookies.size(), 1u);  // the renewed session cookie
  // Now 58 days after the sign-in. This passes only because the visit at day 29 moved the expiry
  // on.
  clock_.advance(hours(24 * 29));
  EXPECT_EQ(web.get("/api/v1/auth/me")->status, 200);
  // 31 days without a visit, one more than the lifetime.
  clock_.advance(hours(24 * 31));
  expectError(web.get("/api/v1/auth/me"), 401, "UNAUTHENTICATED");
}

TEST_F(AuthHttpTest, CrossSiteRequestsAreRefused) {
  start();
  const auto shop = tenant("一号商行");
  member(shop, user("qian.qi"), true);

  Browser web = browser();
  // The first answer sets the token cookie, readable by the page.
  ASSERT_EQ(web.get("/api/v1/auth/status")->status, 200);
  // The token cookie alone: an anonymous visit gets no session cookie.
  ASSERT_EQ(web.lastSetCookies.size(), 1u);
  EXPECT_EQ(web.lastSetCookies[0].rfind("XSRF-TOKEN=", 0), 0u);
  // HttpOnly must be absent, because the page's script has to read the token to send it back in a
  // header.
  EXPECT_EQ(web.lastSetCookies[0].find("HttpOnly"), std::string::npos);
  const std::string anonymous = web.cookies.at("XSRF-TOKEN");
  ASSERT_EQ(web.login("qian.qi", kPassword)->status, 200);
  // The sign-in gives the session its own token.
  EXPECT_NE(web.cookies.at("XSRF-TOKEN"), anonymous);

  // An origin includes the port, so it is built from the one that was bound.
  const std::string own = "http://127.0.0.1:" + std::to_string(port_);
  const json toShop = {{"tenantId", shop}};
  // Each row differs from an accepted request in one respect. An empty `origin` means that no
  // Origin is set on the browser, which differs from the literal text "null" in the fifth row.
  const struct {
    std::string name;
    std::optional<std::string> origin;
    bool sendHeader;
    std::optional<std::string> cookieToken;  // replaces the XSRF-TOKEN cookie and header
    int status;
  } cases[] = {
      {"own origin with the token", own, true, std::nullopt, 204},
      {"no origin with the token", std::nullopt, true, std::nullopt, 204},
      {"configured origin", "https://shop.example.com", true, std::nullopt, 204},
      {"foreign origin", "https://evil.example.com", true, std::nullopt, 403},
      {"null origin", "null", true, std::nullopt, 403},
      {"session without the header", own, false, std::nullopt, 403},
      // Any equal pair used to pass; the token must be the session's own.
      {"a made-up token in cookie and header", own, true, "forged", 403},
  };
  // The session's real token, put back at the start of each row because the last row overwrites
  // it.
  const std::string token = web.cookies.at("XSRF-TOKEN");
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    web.origin = test.origin;
    web.sendXsrfHeader = test.sendHeader;
    web.cookies["XSRF-TOKEN"] = token;
    // Rows without a cookie token go through the browser. The made-up token is sent by a bare
    // client instead, with the real session cookie and the same text in cookie and header. That
    // request carries no Origin, which the second row shows to be acceptable, so only the token
    // can cause its refusal.
    auto result = [&] {
      if (!test.cookieToken) return web.post("/api/v1/auth/tenant", toShop);
      web.cookies["XSRF-TOKEN"] = *test.cookieToken;
      httplib::Client client("127.0.0.1", port_);
      return client.Post("/api/v1/auth/tenant",
                         {{"Cookie", "lx_session=" + web.cookies.at("lx_session") +
                                         "; XSRF-TOKEN=" + *test.cookieToken},
                          {"X-XSRF-TOKEN", *test.cookieToken}},
                         toShop.dump(), "application/json");
    }();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, test.status) << result->body;
    // All refusals share one code and message, whether the origin or the token was at fault.
    if (test.status == 403) {
      expectError(result, 403, "CSRF_REFUSED", "请求来源无效，请刷新页面后重试");
    }
  }
  // Reading is never refused, and a refused sign-out leaves the session in place.
  web.origin = "https://evil.example.com";
  // The real token is back in place, so the sign-out below is refused for its origin alone.
  web.cookies["XSRF-TOKEN"] = token;
  EXPECT_EQ(web.get("/api/v1/auth/me")->status, 200);
  expectError(web.postEmpty("/api/v1/auth/logout"), 403, "CSRF_REFUSED");
  web.origin.reset();
  EXPECT_EQ(web.get("/api/v1/auth/me")->status, 200);

  // Another session's token does not serve this one.
  Browser other = browser();
  // The same user signs in a second time, so a token that differs here is bound to the session and
  // not to the user.
  ASSERT_EQ(other.login("qian.qi", kPassword)->status, 200);
  const std::string otherToken = other.cookies.at("XSRF-TOKEN");
  EXPECT_NE(otherToken, token);
  // sendXsrfHeader is still true from the last row, so the refusal is about whose token it is, not
  // about a missing header.
  web.cookies["XSRF-TOKEN"] = otherToken;
  expectError(web.post("/api/v1/auth/tenant", toShop), 403, "CSRF_REFUSED");
  // The sign-out leaves a token bound to no session.
  web.cookies["XSRF-TOKEN"] = token;
  // With its own token back and no Origin set, the sign-out that was refused above goes through.
  EXPECT_EQ(web.postEmpty("/api/v1/auth/logout")->status, 204);
  EXPECT_NE(web.cookies.at("XSRF-TOKEN"), token);
}

TEST_F(AuthHttpTest, RegistrationOnlyWhileOpenAndThenSignedInAsAdministrator) {
  start();
  const json form = {{"companyName", "星辰游戏"},
                     {"contactName", "张三"},
                     {"phone", "13800138000"},
                     {"username", "Star.01"},
                     {"password", kPassword}};
  Browser web = browser();
  // The form is valid, so the only ground for refusal is that registration is closed, as it is by
  // default.
  expectError(web.postSealed("/api/v1/public/register", form), 403, "REGISTRATION_CLOSED",
              "平台暂未开放注册，请联系平台开通账号");
  {
    auto connection = app_->database().connect();
    store::PlatformProfileStore profiles(*connection);
    // The profile is loaded, changed in one member and saved, so its other members keep their
    // values.
    auto profile = profiles.load();
    profile.registrationOpen = true;
    profiles.save(profile);
  }
  // A copy that differs from the valid form in the phone alone. It has 11 digits like a good
  // number, so the refusal comes from its beginning, 128 where the valid one has 138.
  json badPhone = form;
  badPhone["phone"] = "12800138000";
  expectError(web.postSealed("/api/v1/public/register", badPhone), 400, "VALIDATION_ERROR",
              "请输入 11 位手机号");
  EXPECT_EQ(web.postSealed("/api/v1/public/register", form)->status, 204);
  // The identical form again: the first call must have taken the name.
  expectError(web.postSealed("/api/v1/public/register", form), 409, "USERNAME_TAKEN",
              "该账号已被使用");
  expectError(web.post("/api/v1/public/register", form), 415, "UNSUPPORTED_MEDIA_TYPE");

  ASSERT_EQ(web.login("Star.01", kPassword)->status, 200);
  // The test seeded no tenant and no membership, so everything read here was made by the
  // registration itself.
  const json me = bodyOf(web.get("/api/v1/auth/me"));
  EXPECT_EQ(me["workspace"], "tenant");
  EXPECT_EQ(me["tenantName"], "星辰游戏");
  EXPECT_EQ(me["isAdmin"], true);
  EXPECT_EQ(me["mustChangeCredentials"], false);
  EXPECT_EQ(me["displayName"], "张三");
  EXPECT_EQ(me["company"]["phone"], "13800138000");
  EXPECT_EQ(me["tenantCode"].get<std::string>().size(), 7u);
  EXPECT_EQ(web.get("/api/v1/test/business/roles.manage")->status, 200);
}

TEST_F(AuthHttpTest, InitialCredentialsMustBeReplacedFirst) {
  start();
  // Exists only to be the name already in use in the last row of refusals.
  user("taken.name");
  Browser web = browser();
  // Two sessions are opened with the initial credentials before the change: one makes it, the
  // other must end because of it.
  Browser elsewhere = browser();
  ASSERT_EQ(web.login("admin", kAdminPassword)->status, 200);
  ASSERT_EQ(elsewhere.login("admin", kAdminPassword)->status, 200);

  json me = bodyOf(web.get("/api/v1/auth/me"));
  EXPECT_EQ(me["mustChangeCredentials"], true);
  EXPECT_EQ(me["isSuperAdmin"], true);
  EXPECT_EQ(me["workspace"], "platform");
  // Even the super administrator, who would hold this key, is stopped until the credentials are
  // replaced.
  expectError(web.get("/api/v1/test/business/platform.tenants.view"), 403,
              "CREDENTIALS_CHANGE_REQUIRED", "请先修改初始账号和密码");

  const std::string path = "/api/v1/auth/change-initial-credentials";
  // One broken rule per row, with its own message. The bad name starts with a digit, and 73 bytes
  // is one over the limit of 72.
  const struct {
    std::string name;
    json body;
    int status;
    std::string message;
  } refusals[] = {
      {"same name",
       {{"username", "admin"}, {"password", "New-pass-123"}},
       400,
       "请设置与初始账号不同的新账号"},
      {"same password",
       {{"username", "boss.one"}, {"password", kAdminPassword}},
       400,
       "请设置与初始密码不同的新密码"},
      {"bad name",
       {{"username", "1boss"}, {"password", "New-pass-123"}},
       400,
       "账号需为 4–32 位，字母开头，可含字母、数字和 . _ -，区分大小写"},
      {"73 bytes",
       {{"username", "boss.one"}, {"password", std::string(73, 'x')}},
       400,
       "密码需为 8–72 字节"},
      {"name in use",
       {{"username", "taken.name"}, {"password", "New-pass-123"}},
       409,
       "该账号已被使用"},
  };
  // All rows use the same session, and the accepted change follows on it, so a refused attempt
  // must leave both the session and the initial credentials as they were.
  for (const auto& test : refusals) {
    SCOPED_TRACE(test.name);
    const auto result = web.postSealed(path, test.body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, test.status);
    EXPECT_EQ(json::parse(result->body).value("message", ""), test.message);
  }

  EXPECT_EQ(web.postSealed(path, {{"username", "boss.one"}, {"password", "New-pass-123"}})->status,
            204);
  me = bodyOf(web.get("/api/v1/auth/me"));  // the same session goes on
  EXPECT_EQ(me["username"], "boss.one");
  EXPECT_EQ(me["mustChangeCredentials"], false);
  EXPECT_EQ(web.get("/api/v1/test/business/platform.tenants.view")->status, 200);
  // The call is for initial credentials only; once they are replaced, even a valid new pair is a
  // conflict.
  expectError(web.postSealed(path, {{"username", "boss.two"}, {"password", "New-pass-456"}}), 409,
              "CONFLICT");

  // The initial credentials are gone at once, and so is the other session made with them.
  expectError(elsewhere.get("/api/v1/auth/me"), 401, "UNAUTHENTICATED");
  // A new browser without cookies, so the result depends on the credentials alone: the old pair is
  // refused and the new one accepted.
  Browser later = browser();
  expectError(later.login("admin", kAdminPassword), 401, "INVALID_CREDENTIALS");
  EXPECT_EQ(later.login("boss.one", "New-pass-123")->status, 200);
}

TEST_F(AuthHttpTest, DemoDataOffersBothWorkspacesAndOperatorsEnterTenants) {
  start(true);
  Browser demo = browser();
  ASSERT_EQ(demo.login("demo", kPassword)->status, 200);
  json me = bodyOf(demo.get("/api/v1/auth/me"));
  EXPECT_EQ(me["tenantName"], "演示号商");
  EXPECT_EQ(me["isAdmin"], true);
  EXPECT_EQ(me["mustChangeCredentials"], false);
  // Kept to recognise the same tenant in the operator's list below.
  const std::string demoTenant = me["tenantId"];

  Browser sales = browser();
  ASSERT_EQ(sales.login("demo.sales", kPassword)->status, 200);
  EXPECT_EQ(bodyOf(sales.get("/api/v1/auth/me"))["roles"], json::array({"sales"}));

  Browser operatorUser = browser();
  ASSERT_EQ(operatorUser.login("demo.operator", kPassword)->status, 200);
  me = bodyOf(operatorUser.get("/api/v1/auth/me"));
  EXPECT_EQ(me["workspace"], "platform");
  EXPECT_EQ(me["hasWorkspaceChoice"], true);
  const json items = bodyOf(operatorUser.get("/api/v1/auth/workspaces"))["items"];
  // The platform comes first, followed by the demo tenant, where the operator is also a member.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["workspace"], "platform");
  EXPECT_EQ(items[1]["tenantId"], demoTenant);
  EXPECT_EQ(operatorUser.post("/api/v1/auth/tenant", {{"tenantId", demoTenant}})->status, 204);
  EXPECT_EQ(bodyOf(operatorUser.get("/api/v1/auth/me"))["workspace"], "tenant");

  // An operator holding platform.tenant.enter enters a tenant it does not belong to, with the
  // rights of its administrator.
  const auto other = tenant("别家商行");
  // No membership was seeded for this tenant, so entry rests on the operator's platform
  // permission. The workspace list above is no guide to what an operator may enter.
  EXPECT_EQ(operatorUser.post("/api/v1/auth/tenant", {{"tenantId", other}})->status, 204);
  me = bodyOf(operatorUser.get("/api/v1/auth/me"));
  EXPECT_EQ(me["tenantId"], other);
  EXPECT_EQ(me["isAdmin"], true);
  // Administrator rights in the tenant do not change who the user is: the role still says platform
  // user.
  EXPECT_EQ(me["userRole"], "platform_user");
  // The entry and every change made there are logged under the operator's own name; reading is
  // not, and nothing was logged for the tenant the operator belongs to.
  ASSERT_EQ(operatorUser.get("/api/v1/departments")->status, 200);
  ASSERT_EQ(operatorUser.post("/api/v1/departments", {{"name", "运营建的部门"}})->status, 201);
  {
    auto connection = app_->database().connect();
    const auto lines = store::OperationLogStore(*connection).latest(10);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].action, "运营人员在租户「别家商行」内操作：POST /api/v1/departments");
    EXPECT_EQ(lines[1].action, "运营人员进入租户「别家商行」的工作空间");
    for (const auto& line : lines) {
      EXPECT_EQ(line.operatorId, me["userId"].get<std::string>());
      EXPECT_EQ(line.tenantId, other);
      EXPECT_EQ(line.source, "tenant");
    }
  }
  // A tenant user cannot.
  expectError(demo.post("/api/v1/auth/tenant", {{"tenantId", other}}), 403, "WORKSPACE_FORBIDDEN");
}

TEST_F(AuthHttpTest, FirstStartMakesOneSuperAdministrator) {
  start();
  // The serving object goes first because it was built on *app_; both are gone before start()
  // opens the same store again.
  serving_.reset();
  app_.reset();
  // A different name on purpose: if the second start created an administrator again, it would
  // appear as a second user. start() leaves this value alone, because the data directory is
  // already set.
  settings_.adminUsername = "other.admin";
  start();  // the same store: nobody new
  auto connection = app_->database().connect();
  store::UserStore users(*connection);
  EXPECT_EQ(users.count(), 1);
  const auto admin = users.findByUsername("admin");
  ASSERT_TRUE(admin);
  EXPECT_TRUE(admin->isSuperAdmin);
  EXPECT_TRUE(admin->mustChangeCredentials);
  // rfind from position 0 tests for a prefix: what is stored is an Argon2id hash in its text form,
  // not the password.
  EXPECT_EQ(admin->passwordHash.rfind("$argon2id$", 0), 0u);
}

}  // namespace
}  // namespace lx
