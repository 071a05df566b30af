// The pictures of game accounts and the phone uploads against the assembled service: what a
// picture must be to be kept, the one-picture purposes, the order, who may read and change
// pictures, and the one-time phone link (its owner, its expiry, its count and rate limits, and
// the public calls that need no session).
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/application.h"
#include "common/base64url.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "game_accounts/account.h"
#include "reference/records.h"
#include "screenshots/lan_hosts.h"
#include "store/catalog_store.h"
#include "store/game_account_store.h"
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

const std::string kAccounts = "/api/v1/game-accounts";
const std::string kUploads = "/api/v1/phone-uploads";
// Ends with a slash because a token is appended directly; the two paths above get their slash
// where they are used.
const std::string kPublicUploads = "/api/v1/public/phone-uploads/";

// The type is only what the sender claims. Nothing here compares it with the bytes, so tests can
// pair them wrongly on purpose.
json picture(const std::string& bytes, const std::string& mimeType, const std::string& purpose) {
  return {{"data", base64Encode(bytes)}, {"mimeType", mimeType}, {"purpose", purpose}};
}

// Equal widths give equal bytes, which the tests use to compare contents; another width makes a
// different picture.
json png(const std::string& purpose, unsigned width = 4) {
  return picture(testing::stripedPng(width, 2), "image/png", purpose);
}

// Gives each test its own running Application with a manual clock, a captured log and two tenants.
// Tenant A has an administrator, a clerk with "recovery" and a viewer with nothing extra; tenant B
// has an administrator. The tests rest on these differences: the clerk may add pictures to his own
// accounts, the viewer may only read, and tenant B must not see tenant A's accounts.
class ScreenshotsHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    // The test clock's routes are on: tests move the service's time over HTTP too.
    app_ = std::make_unique<Application>(settings_, log_.log(), clock_.clock(), &clock_);
    // The port has to be known before any Browser is made, and the application is bound before
    // Serving starts to run it.
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
    tenantA_ = testing::seedTenant(*app_, "甲商行");
    tenantB_ = testing::seedTenant(*app_, "乙商行");
    adminA_ = testing::seedUser(*app_, "admin.a");
    testing::seedMember(*app_, tenantA_, adminA_, true);
    clerkA_ = testing::seedUser(*app_, "clerk.a");
    testing::seedMember(*app_, tenantA_, clerkA_, false, {"recovery"});
    testing::seedMember(*app_, tenantA_, testing::seedUser(*app_, "viewer.a"), false);
    testing::seedMember(*app_, tenantB_, testing::seedUser(*app_, "admin.b"), true);
    // The game goes in before any account, since account() puts gameId_ into each record it
    // inserts.
    auto connection = app_->database().connect();
    reference::Game game;
    game.id = gameId_ = newId();
    game.code = "GX";
    game.name = "甲游戏";
    store::CatalogStore(*connection).insertGame(game, testing::appNow(*app_));
  }

  // An account of tenant A created by `createdBy`, put straight into the store.
  std::string account(const std::string& createdBy,
                      game_accounts::Health health = game_accounts::Health::Normal) {
    // Skips the HTTP API, so a test can choose the creator and even start with a voided account.
    // The number comes from the tenant's store and the login name is built from it.
    auto connection = app_->database().connect();
    store::GameAccountStore accounts(*connection, tenantA_);
    game_accounts::GameAccount account;
    account.id = newId();
    account.tenantId = tenantA_;
    account.number = accounts.nextNumber();
    account.gameId = gameId_;
    account.loginAccount = "login-" + account.number;
    account.health = health;
    account.createdBy = createdBy;
    account.createdAt = account.updatedAt = testing::appNow(*app_);
    accounts.insert(account);
    return account.id;
  }

  Browser signedIn(const std::string& username) {
    // The browser reads the service's manual clock each time it needs the time, in whole seconds
    // since 1970, so it stays in step when a test advances the clock. The function refers to the
    // fixture and must not outlive it.
    Browser browser(port_, [this] {
      return std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch())
          .count();
    });
    const auto result = browser.login(username, testing::kSeedPassword);
    // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(result && result->status == 200) << (result ? result->body : "no answer");
    return browser;
  }

  static std::string shots(const std::string& accountId) {
    return kAccounts + "/" + accountId + "/screenshots";
  }

  // The account's pictures as "purpose" texts in order, from the detail.
  static std::vector<std::string> purposes(Browser& browser, const std::string& accountId,
                                           std::vector<std::string>* ids = nullptr) {
    // Ids are appended to the caller's list, which is not cleared first; a test that reuses a list
    // must empty it between calls.
    const auto detail = testing::answerBody(browser.get(kAccounts + "/" + accountId));
    std::vector<std::string> found;
    for (const auto& shot : detail.value("screenshots", json::array())) {
      found.push_back(shot.value("purpose", ""));
      if (ids != nullptr) ids->push_back(shot.value("id", ""));
    }
    return found;
  }

  static std::string upload(Browser& browser, const std::string& accountId, const json& body) {
    // Demands status 201 and returns the new picture's id, or "" if the answer has none.
    return testing::answerBody(browser.post(shots(accountId), body), 201).value("id", "");
  }

  static void expectStatus(const httplib::Result& result, int status, const std::string& what) {
    // Without an answer there is no status or body to read, so the helper stops here. ASSERT_TRUE
    // leaves only this helper; the calling test goes on.
    ASSERT_TRUE(result) << what;
    EXPECT_EQ(result->status, status) << what << ": " << result->body;
    // Every error answer checked here must also carry a message and a request id, not just the
    // right status.
    if (status >= 400) {
      const auto body = json::parse(result->body, nullptr, false);
      EXPECT_FALSE(body.value("message", "").empty()) << what;
      EXPECT_FALSE(body.value("requestId", "").empty()) << what;
    }
  }

  // The order of these members matters at the end of a test, because they are destroyed from last
  // to first: serving_ goes before the application it runs, and app_ goes before the settings,
  // clock and log it was built with. The directory goes last of all.
  testing::TempDir dir_;
  testing::CapturedLog log_;
  ManualClock clock_;
  Settings settings_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
  std::string tenantA_;
  std::string tenantB_;
  std::string adminA_;
  std::string clerkA_;
  std::string gameId_;
};

TEST_F(ScreenshotsHttpTest, OnePicturePurposesReplaceAndOthersAppendInOrder) {
  auto admin = signedIn("admin.a");
  const auto id = account(adminA_);
  const auto firstCover = upload(admin, id, png("cover"));
  const auto detail = upload(admin, id, png("product_detail"));
  // The same bytes twice are two pictures; dropping one keeps the other readable.
  const auto again = upload(admin, id, png("product_detail"));
  const auto cover = upload(admin, id, picture(testing::grayJpeg(8, 8), "image/jpeg", "cover"));
  std::vector<std::string> ids;
  // Four uploads leave three pictures. The second cover removes the first and takes its place at
  // the end, where it was uploaded, not at the front where the old one stood.
  EXPECT_EQ(purposes(admin, id, &ids),
            (std::vector<std::string>{"product_detail", "product_detail", "cover"}));
  EXPECT_EQ(ids, (std::vector<std::string>{detail, again, cover}));
  expectStatus(admin.get(shots(id) + "/" + firstCover), 404, "the replaced cover");
  const auto record = testing::answerBody(admin.get(kAccounts + "/" + id)).at("account");
  // The account record must follow the replacement, or it would point at a picture that now gives
  // 404.
  EXPECT_EQ(record.value("coverScreenshotId", ""), cover);
  expectStatus(admin.del(shots(id) + "/" + detail), 204, "delete");
  const auto content = admin.get(shots(id) + "/" + again);
  const auto body = testing::answerBody(content);
  // The purpose "x" plays no part: png() is called only for its data, which equals that of the
  // uploaded picture because the width is the same.
  EXPECT_EQ(body, json({{"data", png("x").at("data")}, {"mimeType", "image/png"}}));
  EXPECT_EQ(content->get_header_value("X-Content-Type-Options"), "nosniff");
  // rfind with position 0 tests only the start of the text, so the number of seconds is left open.
  EXPECT_EQ(content->get_header_value("Cache-Control").rfind("private, max-age=", 0), 0u);

  // The wallet picture is stored like the others but must not show up in the public product, whose
  // list is compared in full below.
  upload(admin, id, png("wallet"));
  const auto product = testing::answerBody(admin.get(kAccounts + "/" + id + "/public-product"));
  EXPECT_EQ(product.at("screenshots"),
            json::parse(R"([{"id":")" + again + R"(","purpose":"product_detail"},{"id":")" + cover +
                        R"(","purpose":"cover"}])"));
  // At this point the tenant has one account, and it has pictures. The account created next has
  // none, so each value of the filter finds exactly one.
  EXPECT_EQ(testing::answerBody(admin.get(kAccounts + "?hasScreenshot=1")).value("total", -1), 1);
  const auto other = account(adminA_);
  EXPECT_EQ(testing::answerBody(admin.get(kAccounts + "?hasScreenshot=0")).value("total", -1), 1);
  // The inventory rows carry the cover too; an account without one has "".
  const auto list = testing::answerBody(admin.get(kAccounts));
  for (const auto& row : list.at("items")) {
    const auto rowId = row.value("id", "");
    // The default "-" matches neither expected value, so a row without the field fails even where
    // "" is expected.
    EXPECT_EQ(row.value("coverScreenshotId", "-"), rowId == id ? cover : "") << rowId;
  }
}

TEST_F(ScreenshotsHttpTest, OnlyRealPicturesWithinTheLimitsAreKept) {
  auto admin = signedIn("admin.a");
  const auto id = account(adminA_);
  // The length is given because the bytes contain zeros; without it the string would end at the
  // first one.
  const std::string gif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
  std::string huge = testing::stripedPng(2, 2);
  // 5 MiB is 5 × 1024 × 1024 = 5,242,880 bytes, so this is one byte more. The text still begins as
  // a real PNG, which leaves the size as the reason for refusal.
  huge.resize(5'242'881, '\0');
  // The bodies fail for different reasons: contents that do not fit the claimed type, broken or
  // missing data, sizes over a limit, and purposes that this route does not take. For the pixel
  // limit, 8000 × 8000 makes 64,000,000 pixels.
  const struct {
    std::string what;
    json body;
  } refused[] = {
      {"svg", picture("<svg onload='alert(1)'/>", "image/svg+xml", "cover")},
      {"html named png", picture("<script>alert(1)</script>", "image/png", "cover")},
      {"gif named png", picture(gif, "image/png", "cover")},
      {"png named jpeg", picture(testing::stripedPng(2, 2), "image/jpeg", "cover")},
      {"jpeg named webp", picture(testing::grayJpeg(4, 4), "image/webp", "cover")},
      {"not base64", {{"data", "@@@@"}, {"mimeType", "image/png"}, {"purpose", "cover"}}},
      {"data address",
       {{"data", "data:image/png;base64," + base64Encode(testing::stripedPng(2, 2))},
        {"mimeType", "image/png"},
        {"purpose", "cover"}}},
      {"no data", {{"mimeType", "image/png"}, {"purpose", "cover"}}},
      {"over 5 MiB", picture(huge, "image/png", "cover")},
      {"png header only", picture(std::string("\x89PNG\r\n\x1a\n", 8), "image/png", "cover")},
      {"png wider than allowed", picture(testing::stripedPng(2, 2, 12'001), "image/png", "cover")},
      {"webp over the pixel limit",
       picture(testing::webpHeader("VP8X", 8000, 8000), "image/webp", "cover")},
      {"webp cut short",
       picture(std::string("RIFF\x16\x00\x00\x00WEBPVP8 ", 16), "image/webp", "cover")},
      {"receipt purpose", png("sale_receipt")},
      {"unknown purpose", png("../../etc")},
  };
  // All refused bodies go to the same account, so the single check after the loop covers every one
  // of them.
  for (const auto& each : refused) expectStatus(admin.post(shots(id), each.body), 400, each.what);
  EXPECT_TRUE(purposes(admin, id).empty()) << "nothing is kept of a refused picture";

  for (const auto* kind : {"VP8 ", "VP8L", "VP8X"}) {
    upload(admin, id, picture(testing::webpHeader(kind, 640, 480), "image/webp", "game"));
  }
  upload(admin, id, picture(testing::grayJpeg(16, 9), "image/jpeg", "attribute"));
  // Three "game" pictures and one "attribute" make four: unlike a cover, a "game" picture does not
  // replace the one before it.
  EXPECT_EQ(purposes(admin, id).size(), 4u);
}

TEST_F(ScreenshotsHttpTest, PicturesAreReadAndChangedOnlyThroughTheirOwnAccount) {
  auto admin = signedIn("admin.a");
  auto clerk = signedIn("clerk.a");
  auto viewer = signedIn("viewer.a");
  auto other = signedIn("admin.b");
  const auto mine = account(adminA_);
  const auto second = account(adminA_);
  const auto voided = account(adminA_, game_accounts::Health::Void);
  const auto clerks = account(clerkA_);
  // From here on, the name picture means this id and hides the helper function of the same name;
  // png() still reaches the function.
  const auto picture = upload(admin, mine, png("game"));
  const auto foreign = upload(admin, second, png("game"));

  // The calls are stored as functions and run only when the loop reaches them, in table order. The
  // statuses separate the cases: 404 hides what belongs to another account or tenant, 403 means
  // the user may not do it, 409 is the voided account and 401 the missing session.
  const struct {
    std::string what;
    std::function<httplib::Result()> call;
    int status;
  } cases[] = {
      {"another account's picture id", [&] { return admin.get(shots(mine) + "/" + foreign); }, 404},
      {"traversal in the id", [&] { return admin.get(shots(mine) + "/..%2F..%2Fsecret.key"); },
       404},
      {"dots as the id", [&] { return admin.get(shots(mine) + "/.."); }, 404},
      {"another tenant reads", [&] { return other.get(shots(mine) + "/" + picture); }, 404},
      {"another tenant uploads", [&] { return other.post(shots(mine), png("game")); }, 404},
      {"deleting another account's picture", [&] { return admin.del(shots(mine) + "/" + foreign); },
       404},
      {"without the screenshots right", [&] { return viewer.post(shots(mine), png("game")); }, 403},
      {"someone else's account", [&] { return clerk.post(shots(mine), png("game")); }, 403},
      {"a voided account", [&] { return admin.post(shots(voided), png("game")); }, 409},
      {"reading without a session", [&] { return Browser(port_).get(shots(mine) + "/" + picture); },
       401},
      {"the viewer reads", [&] { return viewer.get(shots(mine) + "/" + picture); }, 200},
      {"the clerk uploads to his own", [&] { return clerk.post(shots(clerks), png("game")); }, 201},
  };
  for (const auto& each : cases) expectStatus(each.call(), each.status, each.what);
  // The foreign picture survived the attempt to delete it through the wrong account. The next line
  // shows that the refused uploads added nothing.
  EXPECT_EQ(purposes(admin, second).size(), 1u);
  EXPECT_EQ(purposes(admin, mine).size(), 1u);
}

TEST_F(ScreenshotsHttpTest, TheOrderMustNameEveryPictureOfTheAccountOnce) {
  auto admin = signedIn("admin.a");
  const auto id = account(adminA_);
  const auto a = upload(admin, id, png("game"));
  const auto b = upload(admin, id, png("product_detail"));
  // Another width, so that this picture's bytes differ from those of the first "game" picture.
  const auto c = upload(admin, id, png("game", 6));
  const auto foreign = upload(admin, account(adminA_), png("game"));
  // One list is too short, one has a foreign id added, one repeats an id, one holds an unknown id
  // and one is empty. {a, b, b} and {a, b, "x"} have the right length of three, so comparing
  // counts alone would let them through.
  for (const auto& ids :
       std::vector<json>{{a, b}, {a, b, c, foreign}, {a, b, b}, {a, b, "x"}, json::array()}) {
    expectStatus(admin.post(shots(id) + "/order", {{"ids", ids}}), 409, ids.dump());
  }
  std::vector<std::string> order;
  purposes(admin, id, &order);
  // After five refusals the order is still that of the uploads.
  EXPECT_EQ(order, (std::vector<std::string>{a, b, c}));
  expectStatus(admin.post(shots(id) + "/order", {{"ids", {c, a, b}}}), 204, "a full order");
  // purposes() appends, so without this the list would hold six ids.
  order.clear();
  purposes(admin, id, &order);
  EXPECT_EQ(order, (std::vector<std::string>{c, a, b}));
}

TEST_F(ScreenshotsHttpTest, AStaleVersionIsRefusedAndChangesNothing) {
  auto admin = signedIn("admin.a");
  const auto id = account(adminA_);
  const auto path = kAccounts + "/" + id;
  const auto changed =
      testing::answerBody(admin.patchSealed(path, {{"notes", "一"}, {"version", 1}}));
  // The new account is at version 1; a change that names 1 is accepted and moves it to 2. The
  // second change still names 1 and must be refused, otherwise it would overwrite notes its sender
  // has not seen.
  EXPECT_EQ(changed.value("version", 0), 2);
  const auto stale = admin.patchSealed(path, {{"notes", "二"}, {"version", 1}});
  expectStatus(stale, 409, "the version read before the first change");
  EXPECT_EQ(json::parse(stale->body).value("message", ""), "账号已被他人修改，请刷新后重试");
  EXPECT_EQ(testing::answerBody(admin.get(path)).at("account").value("notes", ""), "一");
}

// ---- Phone uploads ---------------------------------------------------------------------------

class PhoneUploadHttpTest : public ScreenshotsHttpTest {
 protected:
  // The answer carries both handles of an upload: the id, with which the signed-in desktop polls
  // and ends it, and the token, with which the phone reads and sends.
  json start(Browser& browser, const std::string& purpose = "game") {
    return testing::answerBody(browser.post(kUploads, {{"label", "账号 A1"}, {"purpose", purpose}}),
                               201);
  }
  // A phone: no session, no cookies.
  httplib::Result send(const std::string& token, const json& body) {
    // Each send uses a new Browser, so nothing carries over from one to the next and the token
    // alone must open the upload.
    return Browser(port_).post(kPublicUploads + token, body);
  }
};

TEST_F(PhoneUploadHttpTest, APhoneSendsWithoutASessionAndTheDesktopTakesEachPictureOnce) {
  auto admin = signedIn("admin.a");
  const auto opened = start(admin, "cover");
  const auto token = opened.value("token", "");
  const auto poll = kUploads + "/" + opened.value("id", "");
  EXPECT_GE(token.size(), 32u);
  EXPECT_TRUE(opened.at("lanHosts").is_array());

  Browser phone(port_);
  EXPECT_EQ(testing::answerBody(phone.get(kPublicUploads + token)),
            json({{"label", "账号 A1"}, {"purpose", "cover"}}));
  // The upload was opened for "cover", yet a purpose named by the phone wins. The next send names
  // none and falls back to "cover", as the poll below shows.
  expectStatus(send(token, png("wallet")), 204, "a picture for the wallet slot");
  json defaulted = png("");
  defaulted.erase("purpose");
  expectStatus(send(token, defaulted), 204, "a picture without a purpose");
  expectStatus(send(token, {{"data", base64Encode("not a picture")}, {"mimeType", "image/png"}}),
               400, "no picture");

  const auto first = testing::answerBody(admin.get(poll));
  // Only the two accepted pictures count; the refused one is left out.
  EXPECT_EQ(first.value("received", -1), 2);
  // An ASSERT, because the lines below index into the list.
  ASSERT_EQ(first.at("items").size(), 2u);
  EXPECT_EQ(first.at("items")[0].value("purpose", ""), "wallet");
  EXPECT_EQ(first.at("items")[1].value("purpose", ""), "cover");
  EXPECT_EQ(first.at("items")[0].value("data", ""), png("").at("data"));
  EXPECT_EQ(first.at("items")[0].value("mimeType", ""), "image/png");
  const auto second = testing::answerBody(admin.get(poll));
  // received is a running total, not the number still waiting: it stays at 2 although the items
  // have been handed over.
  EXPECT_EQ(second.value("received", -1), 2);
  EXPECT_TRUE(second.at("items").empty()) << "a picture is handed over once";

  // Checked after the token has been used for reading and sending, so those calls have had their
  // chance to be logged.
  EXPECT_EQ(log_.text().find(token), std::string::npos) << "the token never reaches the log";
  expectStatus(admin.del(poll), 204, "the desktop ends it");
  expectStatus(phone.get(kPublicUploads + token), 404, "read after the end");
  expectStatus(send(token, png("game")), 404, "send after the end");
  expectStatus(admin.get(poll), 404, "poll after the end");
}

TEST_F(PhoneUploadHttpTest, OnlyTheCreatorSeesTheUploadAndOnlyALiveTokenOpensIt) {
  auto admin = signedIn("admin.a");
  auto clerk = signedIn("clerk.a");
  auto viewer = signedIn("viewer.a");
  auto other = signedIn("admin.b");
  const auto opened = start(admin);
  const auto token = opened.value("token", "");
  const auto poll = kUploads + "/" + opened.value("id", "");
  std::string unknown = token;
  // Changes just the last character, to '1' if it was '0' and to '0' otherwise. The result has the
  // right length and form but is a different token.
  unknown.back() = unknown.back() == '0' ? '1' : '0';
  // Even a colleague in the same tenant gets 404 for someone else's upload, and the id does not
  // work in place of the token. "attribute" is accepted as a direct upload but not from a phone.
  const struct {
    std::string what;
    std::function<httplib::Result()> call;
    int status;
  } cases[] = {
      {"another user polls", [&] { return clerk.get(poll); }, 404},
      {"another tenant polls", [&] { return other.get(poll); }, 404},
      {"another user ends it", [&] { return clerk.del(poll); }, 404},
      {"polling without a session", [&] { return Browser(port_).get(poll); }, 401},
      {"starting without the screenshots right",
       [&] {
         return viewer.post(kUploads, {{"label", "x"}, {"purpose", "game"}});
       },
       403},
      {"a purpose of no slot",
       [&] {
         return admin.post(kUploads, {{"label", "x"}, {"purpose", "sale_receipt"}});
       },
       400},
      {"an unknown token", [&] { return Browser(port_).get(kPublicUploads + unknown); }, 404},
      {"a short token", [&] { return Browser(port_).get(kPublicUploads + "abc"); }, 404},
      {"the id as token", [&] { return send(opened.value("id", ""), png("game")); }, 404},
      {"a purpose of no slot from the phone", [&] { return send(token, png("attribute")); }, 400},
  };
  for (const auto& each : cases) expectStatus(each.call(), each.status, each.what);
  // The poll still works and shows nothing received, so the other user's attempt to end the upload
  // had no effect and the refused sends were not counted.
  const auto after = testing::answerBody(admin.get(poll));
  EXPECT_EQ(after.value("received", -1), 0);
  EXPECT_TRUE(after.at("items").empty());
}

TEST_F(PhoneUploadHttpTest, AnUploadExpiresAfterHalfAnHourWithItsPictures) {
  auto admin = signedIn("admin.a");
  const auto opened = start(admin);
  const auto token = opened.value("token", "");
  const auto poll = kUploads + "/" + opened.value("id", "");
  expectStatus(send(token, png("game")), 204, "in time");
  clock_.advance(std::chrono::minutes(29));
  expectStatus(Browser(port_).get(kPublicUploads + token), 200, "at 29 minutes");
  // 29 + 1 = 30 minutes: the upload is already gone at the half hour itself. The successful read a
  // minute earlier did not extend it.
  clock_.advance(std::chrono::minutes(1));
  expectStatus(Browser(port_).get(kPublicUploads + token), 404, "at 30 minutes");
  expectStatus(send(token, png("game")), 404, "sent too late");
  expectStatus(admin.get(poll), 404, "polled too late");
  expectStatus(admin.del(poll), 404, "ended too late");
}

TEST_F(PhoneUploadHttpTest, TheSweepEndsExpiredUploadsOnceTheTestClockIsMovedOverHttp) {
  auto admin = signedIn("admin.a");
  // The id and token are dropped, so no later call in this test can reach the upload and only the
  // sweep can end it.
  start(admin);
  Browser anyone(port_);
  const auto before = clock_.now();
  // Refused are an empty body, a step backwards, both ways of setting the time at once and a time
  // that cannot be read. None may move the clock, which is compared with its earlier value below.
  for (const auto& [body, status] : std::vector<std::pair<json, int>>{
           {json::object(), 400},
           {{{"advanceSeconds", -5}}, 400},
           {{{"advanceSeconds", 60}, {"at", "2031-01-01T00:00:00Z"}}, 400},
           {{{"at", "yesterday"}}, 400},
       }) {
    expectStatus(anyone.post("/api/v1/test/clock", body), status, body.dump());
  }
  EXPECT_EQ(clock_.now(), before);
  // 31 × 60 = 1860 seconds, one minute past the life of the upload. No sign-in is needed for this
  // route.
  const auto moved =
      testing::answerBody(anyone.post("/api/v1/test/clock", {{"advanceSeconds", 31 * 60}}));
  EXPECT_EQ(moved.value("now", ""), formatUtc(before + std::chrono::minutes(31)));
  // Nobody calls: the background sweep ends the upload on its own.
  EXPECT_NE(log_.textOnceItHas("phone uploads: ended 1 expired").find("ended 1 expired"),
            std::string::npos);
}

TEST_F(PhoneUploadHttpTest, CountAndRateAreLimited) {
  auto admin = signedIn("admin.a");
  const auto token = start(admin).value("token", "");
  for (int i = 0; i < 20; ++i)
    expectStatus(send(token, png("game")), 204, "picture " + std::to_string(i));
  expectStatus(send(token, png("game")), 409, "the 21st picture");
  expectStatus(send(token, png("game")), 409, "the 22nd picture");
  // Refused sends count too: the upload's minute allows 30.
  for (int i = 0; i < 8; ++i) send(token, json::object());
  // 20 stored, 2 refused as full and 8 empty bodies make 30 sends, so this is the 31st. The upload
  // is still full, which alone would give 409; the 429 shows that the rate is checked before the
  // count.
  expectStatus(send(token, png("game")), 429, "the 31st send in a minute");
  EXPECT_EQ(testing::answerBody(admin.get(kUploads + "/" + start(admin).value("id", "")))
                .value("received", -1),
            0);

  // Starts a new minute, as the 31 sends so far came from this same address and would otherwise
  // count towards its limit.
  clock_.advance(std::chrono::minutes(1));
  // One address: 60 sends a minute over every upload, unknown tokens included.
  const auto fresh = start(admin).value("token", "");
  // 59 sends with an unknown token and one to the fresh upload make 60. That last one gets 400 for
  // its empty body, so it was still let through. The fresh upload has then had one send, far from
  // its own 30, so the next refusal comes from the address limit.
  for (int i = 0; i < 59; ++i) send(std::string(40, 'f'), json::object());
  expectStatus(send(fresh, json::object()), 400, "the 60th send");
  const auto throttled = send(fresh, png("game"));
  expectStatus(throttled, 429, "the 61st send from the address");
  EXPECT_EQ(json::parse(throttled->body).value("message", ""), "上传太频繁，请稍后再试");
  clock_.advance(std::chrono::minutes(1));
  expectStatus(send(fresh, png("game")), 204, "the next minute");
}

TEST(LanHostsTest, ConfiguredOriginsElseTheRequestHostElseTheMachine) {
  using screenshots::lanHosts;
  // Configured origins win over the request's host and lose their scheme and port.
  EXPECT_EQ(lanHosts({"http://192.168.1.5:8787", "https://shop.example.com"}, "127.0.0.1:8787"),
            (std::vector<std::string>{"192.168.1.5", "shop.example.com"}));
  EXPECT_EQ(lanHosts({}, "192.168.7.9:8787"), (std::vector<std::string>{"192.168.7.9"}));
  // An IPv6 host keeps its brackets and is put in lower case; only the port is cut off.
  EXPECT_EQ(lanHosts({}, "[FE80::1]:8787"), (std::vector<std::string>{"[fe80::1]"}));
  // A phone cannot reach the service through a loopback address, so such a request host must be
  // replaced by addresses of the machine. Any that come back must have no colon, which rules out
  // both ports and IPv6 addresses.
  for (const auto* loopback : {"127.0.0.1:8787", "localhost:8787", "[::1]:8787"}) {
    for (const auto& host : lanHosts({}, std::string(loopback))) {
      EXPECT_FALSE(screenshots::isLoopbackHost(host)) << host;
      EXPECT_EQ(host.find(':'), std::string::npos) << host;
    }
  }
}

}  // namespace
}  // namespace lx
