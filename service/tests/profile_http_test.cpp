// A user's own corner against the assembled service: the profile, the avatar with its picture
// checks, the own password, the sign-in devices, and administrators resetting other users'
// passwords.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <jpeglib.h>
#include <cstdio>

#include "app/application.h"
#include "common/base64url.h"
#include "common/ids.h"
#include "store/membership_store.h"
#include "store/operation_log_store.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/seeding.h"
#include "tests/test_pictures.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using nlohmann::json;
using testing::Browser;
using namespace std::string_literals;
using testing::grayJpeg;
using testing::stripedPng;

constexpr const char* kPassword = testing::kSeedPassword;
constexpr const char* kPictureRefused = "请选择2MiB以内的PNG或JPEG图片";

// Width and height of a JPEG, read by libjpeg.
std::pair<unsigned, unsigned> jpegSize(const std::string& bytes) {
  // The header alone supplies the size: jpeg_read_header fills image_width and image_height, so no
  // decompression is started and no pixel is decoded.
  jpeg_decompress_struct decoder{};
  jpeg_error_mgr errors{};
  // The error handlers must be in place before jpeg_create_decompress, because libjpeg reports
  // problems through decoder.err from that call on.
  decoder.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&decoder);
  // libjpeg reads straight from this buffer and makes no copy of its own, so the bytes must stay
  // alive until the decoder is destroyed.
  jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&decoder, TRUE);
  // The two numbers are copied out before the decoder is destroyed, so the result does not depend
  // on the struct's later state.
  const std::pair size{decoder.image_width, decoder.image_height};
  jpeg_destroy_decompress(&decoder);
  return size;
}

// Joins four bytes with the most significant first, as PNG stores its integers: 00 00 00 C8 gives
// 200. The casts through unsigned char keep a byte of 0x80 or more from being sign-extended into
// the higher bits. The caller must make sure that at + 3 lies inside the string.
std::uint32_t readBigEndian(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<unsigned char>(bytes[at + 3]);
}

// Runs a complete Application on a port of its own for each test and talks to it over HTTP, while
// seeding and log checks go directly to its database. The service and the browsers share one
// manual clock, so time moves only when a test advances it, and session times can be compared
// exactly.
class ProfileHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    // The application gets the manual clock here, which is what lets a test make a session idle
    // without waiting.
    app_ = std::make_unique<Application>(settings_, log_.log(), clock_.clock());
    // The port is known only after bind, and browser() needs it, so no browser can be created
    // before this line has run.
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
  }

  // The time function reads the same manual clock as the service, in whole seconds since the
  // epoch, so an advance moves both sides together. It captures the fixture, so a browser must not
  // outlive the test. With no argument the User-Agent header is set to an empty text.
  Browser browser(const std::string& userAgent = "") {
    Browser result(port_, [this] {
      return std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch())
          .count();
    });
    result.extraHeaders["User-Agent"] = userAgent;
    return result;
  }

  // Signs in through the real login route, so the returned browser carries a session of its own;
  // calling it twice for one user gives two separate sessions.
  Browser signedIn(const std::string& username, const std::string& password = kPassword,
                   const std::string& userAgent = "") {
    Browser result = browser(userAgent);
    const auto answer = result.login(username, password);
    // An EXPECT is used because the ASSERT macros need a function returning void. A failed sign-in
    // is therefore recorded with the server's answer, and the test still goes on with the browser
    // it gets.
    EXPECT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
    return result;
  }

  // A tenant with its administrator and one employee (both sign in with kPassword).
  struct SeededTenant {
    std::string id;
    std::string adminId;
    std::string employeeId;
  };
  // The login names come from the prefix, so \"qm\" gives qm.boss and qm.clerk. Login names are
  // unique across tenants, hence a test that seeds two tenants needs two prefixes.
  SeededTenant tenantWithPeople(const std::string& name, const std::string& prefix) {
    SeededTenant tenant{testing::seedTenant(*app_, name),
                        testing::seedUser(*app_, prefix + ".boss"),
                        testing::seedUser(*app_, prefix + ".clerk")};
    // The administrator is marked by the flag and gets no role, while the clerk below is an
    // ordinary member whose rights come from the \"sales\" role.
    testing::seedMember(*app_, tenant.id, tenant.adminId, true);
    testing::seedMember(*app_, tenant.id, tenant.employeeId, false, {"sales"});
    return tenant;
  }

  // Reads the store directly instead of through the interface, so looking at the log needs no
  // session. The newest line comes first, and at most 20 are returned.
  std::vector<store::OperationLogRecord> logLines() {
    auto connection = app_->database().connect();
    return store::OperationLogStore(*connection).latest(20);
  }

  static json bodyOf(const httplib::Result& result, int status = 200) {
    return testing::answerBody(result, status);
  }

  // Compares the message exactly, since it is the text shown to the user. A missing answer ends
  // only this helper, not the calling test, because ASSERT returns from the function it stands in.
  static void expectRefusal(const httplib::Result& result, int status, const std::string& message) {
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, status) << result->body;
    EXPECT_EQ(json::parse(result->body, nullptr, false).value("message", ""), message);
  }

  // The order of these members matters: they are destroyed from last to first, so serving stops
  // before the application goes, and the application goes before the clock, settings, log and
  // directory it was built with.
  testing::TempDir dir_;
  testing::CapturedLog log_;
  Settings settings_;
  ManualClock clock_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
};

TEST_F(ProfileHttpTest, TheProfileIsTheUsersOwnAndChecksItsFields) {
  const auto tenant = tenantWithPeople("青木商行", "qm");
  Browser clerk = signedIn("qm.clerk");
  json profile = bodyOf(clerk.get("/api/v1/auth/profile"));
  EXPECT_EQ(profile["username"], "qm.clerk");
  EXPECT_EQ(profile["tenantName"], "青木商行");
  EXPECT_FALSE(profile.contains("avatar"));

  // One character past the limit of 80, so the refusal below shows where the boundary lies; the
  // accepted 80 characters are tried further down.
  const std::string longName(81, 'n');
  const struct {
    const char* name;
    json body;
    std::string message;
  } refusals[] = {
      {"blank name", {{"displayName", "  "}, {"email", ""}, {"phone", ""}}, "请输入显示名称"},
      {"81 characters", {{"displayName", longName}}, "显示名称最多80字"},
      {"not an address", {{"displayName", "阿青"}, {"email", "abc"}}, "请输入有效的邮箱地址"},
      {"two at signs", {{"displayName", "阿青"}, {"email", "a@b@c.cn"}}, "请输入有效的邮箱地址"},
      {"long phone",
       {{"displayName", "阿青"}, {"phone", std::string(33, '1')}},
       "联系电话最多32字"},
  };
  // The table's label goes into the trace, so a failure tells which input was let through or
  // answered with the wrong message.
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    expectRefusal(clerk.put("/api/v1/auth/profile", refusal.body), 400, refusal.message);
  }

  // 80 Chinese characters are 80, not 240; the login name and tenant cannot be changed here.
  std::string eighty;
  // Each of these characters takes three bytes in UTF-8, so a limit counted in bytes would refuse
  // this name at 240.
  for (int i = 0; i < 80; ++i) eighty += "青";
  // With its two outer spaces the name is 82 characters long and is still accepted, so trimming
  // comes before counting. The username and tenantName fields are ignored instead of refused: the
  // answer is 200 and both keep their old values. An empty email is allowed as well.
  profile = bodyOf(clerk.put("/api/v1/auth/profile", {{"displayName", " " + eighty + " "},
                                                      {"email", ""},
                                                      {"phone", "0571-8888"},
                                                      {"username", "someone.else"},
                                                      {"tenantName", "别家"}}));
  EXPECT_EQ(profile["displayName"], eighty);
  EXPECT_EQ(profile["username"], "qm.clerk");
  EXPECT_EQ(profile["tenantName"], "青木商行");
  EXPECT_EQ(profile["phone"], "0571-8888");
  // The session's own view must show the new name at once, without another sign-in.
  EXPECT_EQ(bodyOf(clerk.get("/api/v1/auth/me"))["displayName"], eighty);
  // The administrator's record did not move.
  Browser boss = signedIn("qm.boss");
  EXPECT_EQ(bodyOf(boss.get("/api/v1/auth/profile"))["displayName"], "qm.boss");
  (void)tenant;
}

TEST_F(ProfileHttpTest, AvatarsAreBuiltInOrPicturesTheServiceMadeItself) {
  tenantWithPeople("青木商行", "qm");
  Browser clerk = signedIn("qm.clerk");
  const std::string path = "/api/v1/auth/avatar";

  // The s suffix makes this a std::string of the literal's full length. As a plain C string it
  // would end at the first zero byte, after \"GIF89a\" and one more byte.
  const std::string gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;"s;
  const struct {
    const char* name;
    // The value is json and not text so that the number 12 can stand in the same table as the
    // strings; a value of the wrong type gets the same 400 as a bad picture.
    json data;
  } refusals[] = {
      {"svg", "data:image/svg+xml;base64," + base64Encode("<svg onload='alert(1)'/>")},
      {"svg text", "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg'/>"},
      {"html", "data:text/html;base64," + base64Encode("<script>alert(1)</script>")},
      {"outside address", "https://tracker.example.com/a.png"},
      {"gif", "data:image/gif;base64," + base64Encode(gif)},
      {"png named, gif inside", "data:image/png;base64," + base64Encode(gif)},
      {"jpeg named, png inside", "data:image/jpeg;base64," + base64Encode(stripedPng(4, 4))},
      {"png magic, nothing after", "data:image/png;base64," + base64Encode("\x89PNG\r\n\x1a\n")},
      {"over 2 MiB",
       "data:image/jpeg;base64," + base64Encode("\xFF\xD8\xFF" + std::string(2 << 20, 'x'))},
      {"not base64", "data:image/png;base64,%%%%"},
      {"built-in 13", "builtin:13"},
      {"built-in 00", "builtin:00"},
      {"not a text", 12},
  };
  // The cases cover a refused type, a type that contradicts the bytes, a damaged body, a size
  // three bytes over 2 MiB and built-in names outside the accepted set. They share one message,
  // whichever check fails.
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    expectRefusal(clerk.put(path, {{"data", refusal.data}}), 400, kPictureRefused);
  }
  // Too many pixels is a separate refusal with its own message, even though the file itself is
  // small; the limit is 6000 on a side and 7000 is asked for here.
  expectRefusal(
      clerk.put(path, {{"data", "data:image/png;base64," + base64Encode(stripedPng(4, 4, 7000))}}),
      400, "图片尺寸不能超过6000×6000像素");
  // None of the refusals above may have stored anything, so the profile still has no avatar field
  // at all.
  EXPECT_FALSE(bodyOf(clerk.get("/api/v1/auth/profile")).contains("avatar"));

  json profile = bodyOf(clerk.put(path, {{"data", "builtin:03"}}));
  EXPECT_EQ(profile["avatar"], "builtin:03");
  EXPECT_EQ(bodyOf(clerk.get("/api/v1/auth/me"))["avatar"], "builtin:03");

  // A 300 × 200 PNG comes back as its centred 200 × 200 square, a PNG the service wrote.
  profile = bodyOf(
      clerk.put(path, {{"data", "data:image/png;base64," + base64Encode(stripedPng(300, 200))}}));
  // The 22 characters of \"data:image/png;base64,\" are cut off below before decoding; the JPEG
  // prefix further down is one longer, hence 23 there.
  std::string avatar = profile["avatar"];
  ASSERT_TRUE(avatar.starts_with("data:image/png;base64,")) << avatar.substr(0, 40);
  const std::string png = base64Decode(avatar.substr(22)).value_or("");
  // Guards the two reads that follow, which touch bytes 16 to 23. Without it a short or
  // undecodable answer would be read past its end.
  ASSERT_GT(png.size(), 24u);
  // A PNG begins with 8 signature bytes, then 4 for the chunk length and 4 for the name IHDR, so
  // the width starts at byte 16 and the height at byte 20. The side stays 200 because a square
  // below 256 pixels is not enlarged.
  EXPECT_EQ(readBigEndian(png, 16), 200u);
  EXPECT_EQ(readBigEndian(png, 20), 200u);

  // A 600 × 400 JPEG: the square scaled down to 256 pixels, still a JPEG.
  profile = bodyOf(
      clerk.put(path, {{"data", "data:image/jpeg;base64," + base64Encode(grayJpeg(600, 400))}}));
  avatar = profile["avatar"];
  ASSERT_TRUE(avatar.starts_with("data:image/jpeg;base64,")) << avatar.substr(0, 40);
  // The centred square of a 600 × 400 picture is 400 × 400, which is over 256 and so is scaled
  // down.
  EXPECT_EQ(jpegSize(base64Decode(avatar.substr(23)).value_or("")), (std::pair{256u, 256u}));
  EXPECT_EQ(bodyOf(clerk.get("/api/v1/auth/me"))["avatar"], avatar);

  // Removal answers with the profile, and the avatar field is then absent, not empty, just as it
  // was before the first picture was set.
  profile = bodyOf(clerk.del(path));
  EXPECT_FALSE(profile.contains("avatar"));
  EXPECT_FALSE(bodyOf(clerk.get("/api/v1/auth/me")).contains("avatar"));
}

TEST_F(ProfileHttpTest, OwnPasswordChangeEndsEverySession) {
  const auto tenant = tenantWithPeople("青木商行", "qm");
  // Two sessions of the same user are opened so that the test can tell \"the others end\" from
  // \"this one ends too\".
  Browser here = signedIn("qm.clerk", kPassword, "Mozilla/5.0 (X11; Linux x86_64) Firefox/128.0");
  Browser there = signedIn("qm.clerk");
  const std::string path = "/api/v1/auth/password";

  // The lengths 7 and 73 are the nearest values outside the allowed 8 to 72 bytes. The current
  // password is right wherever it is given, so each refusal comes from the rule named in its row.
  const struct {
    const char* name;
    json body;
    std::string message;
  } refusals[] = {
      {"no current", {{"currentPassword", ""}, {"newPassword", "New-pass-1"}}, "请输入当前密码"},
      {"no new", {{"currentPassword", kPassword}, {"newPassword", ""}}, "请输入新密码"},
      {"7 bytes",
       {{"currentPassword", kPassword}, {"newPassword", "1234567"}},
       "新密码需为8–72字节"},
      {"73 bytes",
       {{"currentPassword", kPassword}, {"newPassword", std::string(73, 'x')}},
       "新密码需为8–72字节"},
      {"unchanged",
       {{"currentPassword", kPassword}, {"newPassword", kPassword}},
       "新密码不能与当前密码相同"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    expectRefusal(here.postSealed(path, refusal.body), 400, refusal.message);
  }
  // A wrong current password is a refusal, not an ended session: nothing changes.
  const auto wrong = here.postSealed(
      path, {{"currentPassword", "not-my-password"}, {"newPassword", "New-pass-1"}});
  // The status is 403 and not 401, because 401 is what an ended session answers, as the checks
  // after the change show.
  expectRefusal(wrong, 403, "当前密码不正确");
  EXPECT_EQ(here.get("/api/v1/auth/me")->status, 200);
  EXPECT_EQ(there.get("/api/v1/auth/me")->status, 200);
  EXPECT_EQ(browser().login("qm.clerk", kPassword)->status, 200);
  // Refused changes leave no line in the operation log, which also makes the count of one below
  // meaningful.
  EXPECT_TRUE(logLines().empty());

  // Three Chinese characters are 9 bytes: long enough.
  const std::string chinese = "新密码";
  EXPECT_EQ(
      here.postSealed(path, {{"currentPassword", kPassword}, {"newPassword", chinese}})->status,
      204);
  // The session that made the change ends as well, so the user has to sign in again with the new
  // password even on this device.
  EXPECT_EQ(here.get("/api/v1/auth/me")->status, 401);
  EXPECT_EQ(there.get("/api/v1/auth/me")->status, 401);
  EXPECT_EQ(browser().login("qm.clerk", kPassword)->status, 401);
  EXPECT_EQ(browser().login("qm.clerk", chinese)->status, 200);

  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].operatorId, tenant.employeeId);
  EXPECT_EQ(lines[0].tenantId, tenant.id);
  EXPECT_EQ(lines[0].action, "修改本人的登录密码");
  // The log says that the password was changed but must not contain the new password itself.
  EXPECT_EQ(lines[0].action.find(chinese), std::string::npos);
}

TEST_F(ProfileHttpTest, DevicesAreTheUsersSessionsWithThisOneMarked) {
  tenantWithPeople("青木商行", "qm");
  Browser chrome =
      signedIn("qm.clerk", kPassword,
               "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
               "Chrome/120.0.6099.109 Safari/537.36");
  // The minute between the two sign-ins gives them different login times; without it the strict
  // comparison of loginAt below would fail on a clock that stands still.
  clock_.advance(std::chrono::minutes(1));
  Browser firefox =
      signedIn("qm.clerk", kPassword,
               "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0");
  signedIn("qm.boss");  // someone else's session is not listed

  // The asking session comes first, whatever its age: Chrome signed in earlier and leads here,
  // while Firefox signed in later and leads its own list at the end.
  json items = bodyOf(chrome.get("/api/v1/auth/devices"))["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["current"], true);
  // Only the major version is shown, so 120.0.6099.109 becomes 120. The header also contains
  // \"Safari\", so Chrome has to be recognised ahead of it.
  EXPECT_EQ(items[0]["browser"], "Chrome 120");
  EXPECT_EQ(items[0]["os"], "Windows");
  EXPECT_EQ(items[0]["client"], "web");
  EXPECT_EQ(items[0]["ip"], "127.0.0.1");
  EXPECT_EQ(items[0]["online"], true);
  EXPECT_EQ(items[1]["current"], false);
  EXPECT_EQ(items[1]["browser"], "Firefox 128");
  EXPECT_EQ(items[1]["os"], "Linux");
  EXPECT_EQ(items[1]["online"], true);
  EXPECT_NE(items[0]["id"], items[1]["id"]);
  EXPECT_LT(items[0]["loginAt"].get<std::string>(), items[1]["loginAt"].get<std::string>());

  // Idle for a while, the other device shows offline; this one is in use.
  clock_.advance(std::chrono::minutes(11));
  // Both sessions were last used at least 11 minutes ago, but this very request counts as use of
  // the Chrome session and so brings it back online.
  items = bodyOf(chrome.get("/api/v1/auth/devices"))["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["online"], true);
  EXPECT_EQ(items[1]["online"], false);
  // Each sees its own as current.
  items = bodyOf(firefox.get("/api/v1/auth/devices"))["items"];
  EXPECT_EQ(items[0]["browser"], "Firefox 128");
  EXPECT_EQ(items[0]["current"], true);
}

TEST_F(ProfileHttpTest, TenantAdministratorsResetTheirOwnEmployeesOnly) {
  const auto mine = tenantWithPeople("青木商行", "qm");
  const auto other = tenantWithPeople("别家商行", "bj");
  const auto secondAdmin = testing::seedUser(*app_, "qm.boss2");
  testing::seedMember(*app_, mine.id, secondAdmin, true);
  Browser boss = signedIn("qm.boss");
  Browser employee = signedIn("qm.clerk");
  // The browser is passed by reference, so the request goes out with the session of the caller's
  // own browser.
  const auto reset = [](Browser& browser, const std::string& userId, const std::string& password) {
    return browser.postSealed("/api/v1/saas/users/" + userId + "/password",
                              {{"password", password}});
  };

  // Other tenants' people, the tenant's administrators and unknown ids do not exist here.
  for (const auto& target : {other.employeeId, other.adminId, secondAdmin, std::string("nobody")}) {
    SCOPED_TRACE(target);
    const auto answer = reset(boss, target, "Reset-pass-1");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404) << answer->body;
  }
  // The refused attempt on the other tenant's clerk changed nothing: the seeded password still
  // signs in.
  EXPECT_EQ(browser().login("bj.clerk", kPassword)->status, 200);
  // An employee without users.manage may not reset anyone.
  EXPECT_EQ(reset(employee, mine.employeeId, "Reset-pass-1")->status, 403);
  expectRefusal(reset(boss, mine.employeeId, "short"), 400, "新密码需为8–72字节");

  EXPECT_EQ(reset(boss, mine.employeeId, "Reset-pass-1")->status, 204);
  // A reset ends the sessions of the user concerned, while the administrator who made it stays
  // signed in, as checked two lines below.
  EXPECT_EQ(employee.get("/api/v1/auth/me")->status, 401);
  EXPECT_EQ(browser().login("qm.clerk", "Reset-pass-1")->status, 200);
  EXPECT_EQ(boss.get("/api/v1/auth/me")->status, 200);
  const auto lines = logLines();
  // One line for one successful reset; the refusals before it were not logged.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].operatorId, mine.adminId);
  EXPECT_EQ(lines[0].tenantId, mine.id);
  EXPECT_EQ(lines[0].source, "tenant");
  EXPECT_EQ(lines[0].action, "重置账号「qm.clerk」的登录密码");
}

TEST_F(ProfileHttpTest, PlatformOperatorsResetWithinTheirOwnRights) {
  const auto tenant = tenantWithPeople("青木商行", "qm");
  // The super administrator replaces the initial credentials first.
  Browser root = signedIn("admin", testing::kTestAdminPassword);
  // An ASSERT, because the rest of the test needs this session with its full rights. Unlike a
  // change of one's own password, this step keeps the session alive, as the next request shows.
  ASSERT_EQ(root.postSealed("/api/v1/auth/change-initial-credentials",
                            {{"username", "root.admin"}, {"password", "Root-pass-1"}})
                ->status,
            204);
  const auto rootId = bodyOf(root.get("/api/v1/auth/me"))["userId"].get<std::string>();

  // Two platform members: one may reset passwords, one holds more rights than that.
  const auto role = [this](const std::string& name, std::vector<std::string> keys) {
    // The role is written straight into the store, so the test can pick exactly the keys it needs
    // without going through the role interface.
    auto connection = app_->database().connect();
    users::Role stored;
    stored.id = newId();
    stored.name = name;
    stored.permissions = std::move(keys);
    store::MembershipStore(*connection).insertRole(stored, testing::appNow(*app_));
    return stored.id;
  };
  const auto member = [this](const std::string& username, const std::string& roleId) {
    auto id = testing::seedUser(*app_, username);
    auto connection = app_->database().connect();
    store::MembershipStore(*connection).addPlatformMember(id, roleId, testing::appNow(*app_));
    return id;
  };
  const auto helper =
      member("pf.helper", role("客服", {"platform.users.view", "platform.users.reset-password"}));
  // One key more than the helper has, platform.tenants.manage, is enough to put this member out of
  // the helper's reach.
  const auto chief =
      member("pf.chief", role("主管", {"platform.users.view", "platform.users.reset-password",
                                       "platform.tenants.manage"}));
  const auto viewer = member("pf.viewer", role("只读", {"platform.users.view"}));
  Browser helperBrowser = signedIn("pf.helper");
  const auto reset = [](Browser& browser, const std::string& userId) {
    return browser.postSealed("/api/v1/saas/users/" + userId + "/password",
                              {{"password", "Reset-pass-1"}});
  };

  // Someone who may view platform users learns that a target is off limits with 403, and gets 404
  // only for an id that belongs to nobody.
  const struct {
    const char* name;
    std::string target;
    int status;
  } refusals[] = {
      {"the super administrator", rootId, 403},
      {"a member with more rights", chief, 403},
      {"itself", helper, 403},
      {"unknown", "nobody", 404},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    EXPECT_EQ(reset(helperBrowser, refusal.target)->status, refusal.status);
  }
  Browser viewerBrowser = signedIn("pf.viewer");
  EXPECT_EQ(reset(viewerBrowser, tenant.employeeId)->status, 403);

  // The viewer's single key is among the helper's two, so this reset is allowed, in contrast to
  // the chief's.
  EXPECT_EQ(reset(helperBrowser, viewer)->status, 204);
  EXPECT_EQ(viewerBrowser.get("/api/v1/auth/me")->status, 401);
  EXPECT_EQ(reset(helperBrowser, tenant.adminId)->status, 204);
  EXPECT_EQ(reset(root, chief)->status, 204);
  EXPECT_EQ(browser().login("pf.chief", "Reset-pass-1")->status, 200);

  const auto lines = logLines();
  // Three resets succeeded and the five refused ones left no line. Newest first, the lines are the
  // chief, the tenant's administrator and the viewer.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].operatorId, rootId);
  EXPECT_EQ(lines[0].action, "重置账号「pf.chief」的登录密码");
  EXPECT_EQ(lines[0].source, "platform");
  // A platform member belongs to no tenant, so the line for the chief carries no tenant id.
  EXPECT_FALSE(lines[0].tenantId.has_value());
  EXPECT_EQ(lines[1].operatorId, helper);
  EXPECT_EQ(lines[1].action, "重置账号「qm.boss」的登录密码");
}

}  // namespace
}  // namespace lx
