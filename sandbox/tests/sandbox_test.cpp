// The sandbox platform over real sockets: each test starts the program's server on a free port
// with its own SQLite file and talks to it as the gateway would.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server.h"

namespace {

using nlohmann::json;

const httplib::Headers kNoHeaders;

// Fixture that gives each test its own directory, a server with the control API on, and three
// seeded sellers. The login helpers store the session headers that px() and pz() send, so a test
// logs in before using those. Review and authorization delays pass by moving the server's clock
// with advance(), not by sleeping.
class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests running in parallel processes out of each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("sandbox-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a directory left by an earlier run is emptied first.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The seed travels over HTTP, so the server must be up and port_ set before it is sent.
    start(true);
    control("POST", "/_control/seed",
            {{"sellers",
              {{{"platform", "pangxie"}, {"account", "px-seller"}, {"password", "px-pass"}},
               {{"platform", "pangxie"}, {"account", "px-other"}, {"password", "px-pass"}},
               {{"platform", "panzhi"}, {"account", "pz-seller"}, {"password", "pz-pass"}}}}});
  }
  void TearDown() override {
    // The server goes first because it owns the store, which holds the database file open inside
    // this directory.
    server_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Every start uses the same data file within a test, which is what lets restart() find the
  // earlier state. Port 0 avoids clashes, so port_ has to be read again after each start.
  void start(bool withControl) {
    sandbox::Options options;
    options.port = 0;
    options.dataFile = (dir_ / "sandbox.sqlite").string();
    options.control = withControl;
    server_ = std::make_unique<sandbox::Server>(options);
    port_ = server_->start();
  }
  void restart(bool withControl = true) {
    // Without this reset, start() would build the new server while the old one still had the
    // database open, since the assignment destroys the old object last.
    server_.reset();
    start(withControl);
  }

  // Builds a new client for the current port. Tests of held requests pass a short read timeout to
  // decide how soon the client gives up.
  [[nodiscard]] httplib::Client client(int readTimeoutSeconds = 5) const {
    httplib::Client http("127.0.0.1", port_);
    http.set_read_timeout(readTimeoutSeconds, 0);
    http.set_connection_timeout(2, 0);
    return http;
  }

  // A request whose answer must be JSON; returns the HTTP status and the body.
  std::pair<int, json> call(const std::string& method, const std::string& path,
                            const json& body = nullptr, const httplib::Headers& headers = {}) {
    auto http = client();
    // PUT sends the body as it is, so a null body would go out as the text "null". POST turns null
    // into an empty body, which suits actions without arguments. GET and DELETE ignore the body.
    httplib::Result result =
        method == "GET"   ? http.Get(path, headers)
        : method == "PUT" ? http.Put(path, headers, body.dump(), "application/json")
        : method == "DELETE"
            ? http.Delete(path, headers)
            : http.Post(path, headers, body.is_null() ? "" : body.dump(), "application/json");
    // ASSERT cannot be used in a function that returns a value, so a failed connection is recorded
    // here and reported to the caller as status 0.
    EXPECT_TRUE(result) << method << " " << path << ": " << httplib::to_string(result.error());
    if (!result) {
      return {0, nullptr};
    }
    // Parsing without exceptions turns a non-JSON body into a discarded value, so the caller's own
    // check fails instead of the parse throwing.
    return {result->status, json::parse(result->body, nullptr, false)};
  }
  // Demands status 200, so tests that expect the control API to refuse something use call()
  // directly.
  json control(const std::string& method, const std::string& path, const json& body = nullptr) {
    auto [status, answer] = call(method, path, body);
    EXPECT_EQ(status, 200) << path << " " << answer.dump();
    return answer;
  }
  // Moves the server's clock forward by a relative amount; successive calls add up, as 2 and 30
  // seconds give an offset of 32.
  void advance(int seconds) { control("POST", "/_control/clock", {{"advanceSeconds", seconds}}); }

  // 螃蟹: the data of a successful answer (code 0); fails the test otherwise.
  json px(const std::string& method, const std::string& path, const json& body = nullptr) {
    auto [status, answer] = call(method, path, body, pxHeaders_);
    EXPECT_EQ(status, 200);
    // The default of -1 makes an answer without a code count as a failure. Printing the whole
    // answer shows the platform's message when the check fails.
    EXPECT_EQ(answer.value("code", -1), 0) << path << " " << answer.dump();
    return answer.value("data", json());
  }
  // 盼之: the result of a successful answer.
  json pz(const std::string& method, const std::string& path, const json& body = nullptr) {
    auto [status, answer] = call(method, path, body, pzHeaders_);
    EXPECT_EQ(status, 200) << path << " " << answer.dump();
    // Success needs both HTTP 200 and the success flag here, and a missing flag counts as false.
    EXPECT_TRUE(answer.value("success", false)) << path << " " << answer.dump();
    return answer.value("result", json());
  }

  // Signs in with a JSON body and replaces pxHeaders_, so later px() calls act as this account
  // until the next login. The ASSERTs leave only this helper; the calling test runs on after a
  // failure.
  void pxLogin(const std::string& account = "px-seller") {
    auto http = client();
    auto result =
        http.Post("/pangxie/api/seller/login",
                  json{{"account", account}, {"password", "px-pass"}}.dump(), "application/json");
    ASSERT_TRUE(result);
    ASSERT_EQ(json::parse(result->body).at("code"), 0) << result->body;
    const auto cookie = result->get_header_value("Set-Cookie");
    ASSERT_NE(cookie.find("HttpOnly"), std::string::npos);
    // Only the name=value part before the first semicolon goes back to the server; attributes such
    // as HttpOnly are instructions to the browser.
    pxHeaders_ = {{"Cookie", cookie.substr(0, cookie.find(';'))}};
  }
  // This dialect takes a form body instead of JSON and returns a token in the answer, which
  // travels in a header of its own rather than a cookie.
  void pzLogin() {
    auto http = client();
    auto result = http.Post("/panzhi/openapi/v2/auth/login", "username=pz-seller&password=pz-pass",
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    const auto answer = json::parse(result->body);
    ASSERT_TRUE(answer.value("success", false)) << result->body;
    pzHeaders_ = {{"X-Pz-Token", answer.at("result").at("token").get<std::string>()}};
  }

  // The phone's side: opens the QR page and presses "确认授权".
  void scan(const std::string& qrUrl) {
    const auto path = qrUrl.substr(qrUrl.find('/', std::string("http://").size()));
    auto http = client();
    auto page = http.Get(path);
    ASSERT_TRUE(page);
    ASSERT_NE(page->body.find("确认授权"), std::string::npos) << page->body;
    // Posting to the page's own path is the confirmation. It only starts the authorization; by
    // default a test must still call advance(2) before it counts as successful.
    auto confirmed = http.Post(path, "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(confirmed);
    ASSERT_EQ(confirmed->status, 200) << confirmed->body;
  }

  // Valid input for one game, without the authId that publishing needs; callers add it. The price
  // is an integer, and the attribute values must be ones the game's catalogue accepts.
  static json pxGoods(const std::string& title = "王者荣耀 星耀 80英雄") {
    return {{"gameCode", "wzry"},
            {"title", title},
            {"description", "可换绑"},
            {"attributes", {{"server", "安卓QQ"}, {"rank", "星耀"}, {"heroCount", 80}}},
            {"images", {"https://img.example/1.png"}},
            {"price", 45800},
            {"sellerPhone", "13800138000"},
            {"subAccountId", "sub-1"},
            {"gameAccount", "qq-1001"},
            {"gamePassword", "secret-1"}};
  }
  // The price is a decimal string here, and a JSON number is refused. "239.5" comes back as
  // "239.50" and appears as 23950 in an order's priceCents.
  static json pzProduct() {
    return {{"gameId", "1002"},
            {"productName", "和平精英 68级"},
            {"productDesc", "满级"},
            {"attrs", {{"server", "苹果微信"}, {"level", 68}, {"outfits", {"玛莎拉蒂"}}}},
            {"pictures", {"https://img.example/2.png"}},
            {"salePrice", "239.5"},
            {"contactPhone", "13900139000"},
            {"gameAccount", "wx-2001"},
            {"gamePassword", "secret-2"}};
  }

  // 螃蟹: a product published through a completed authorization; returns its goodsId.
  int64_t pxPublish(const json& goods = pxGoods()) {
    // The authorization comes before the product and must have succeeded by the time the product
    // is posted, hence the scan and the two seconds.
    const auto auth = px("POST", "/pangxie/api/goods/publish-auth", {{"gameCode", "wzry"}});
    scan(auth.at("qrUrl"));
    advance(2);
    auto body = goods;
    body["authId"] = auth.at("authId");
    // The new product is still waiting for review; a caller who needs it on sale advances the
    // clock by the review time. The typed zero makes value() return int64_t.
    return px("POST", "/pangxie/api/goods", body).value("goodsId", int64_t{0});
  }
  // 盼之: a product through creation, authorization and scan; returns its productNo.
  std::string pzPublish() {
    // Here the order is reversed: the product exists first and the authorization hangs on its
    // number.
    auto no =
        pz("POST", "/panzhi/openapi/v2/products", pzProduct()).at("productNo").get<std::string>();
    const auto qr = pz("POST", "/panzhi/openapi/v2/products/" + no + "/authorize");
    scan(qr.at("qrUrl"));
    // Completes the authorization only. Listing takes another 30 seconds by default.
    advance(2);
    return no;
  }

  std::filesystem::path dir_;
  std::unique_ptr<sandbox::Server> server_;
  int port_ = 0;
  // The headers live in the fixture, not in the server, so they outlast restart() and can show
  // whether sessions were kept.
  httplib::Headers pxHeaders_;
  httplib::Headers pzHeaders_;
};

TEST_F(SandboxTest, PangxieRoadFromSignInThroughQrAndReviewToOffShelf) {
  pxLogin();
  EXPECT_EQ(px("GET", "/pangxie/api/seller/profile").at("userId"), "100001");

  const auto auth = px("POST", "/pangxie/api/goods/publish-auth", {{"gameCode", "wzry"}});
  EXPECT_EQ(auth.at("status"), "待扫码");
  // Polling goes by authId, while the phone uses the separate address in qrUrl.
  const auto authPath = "/pangxie/api/goods/publish-auth/" + auth.at("authId").get<std::string>();
  auto goods = pxGoods();
  goods["authId"] = auth.at("authId");

  // Publishing is refused until the authorization succeeded.
  auto [status, refused] = call("POST", "/pangxie/api/goods", goods, pxHeaders_);
  // 3102 stands for an authorization that is not finished; a used one gives 3103 further down.
  EXPECT_EQ(refused.at("code"), 3102);

  // The control API names the page the QR code carries.
  const auto authorizations = control("GET", "/_control/authorizations/pangxie");
  ASSERT_EQ(authorizations.size(), 1U);
  // The control API gives a path and the seller's answer a full address, so the two are compared
  // by suffix.
  EXPECT_TRUE(auth.at("qrUrl").get<std::string>().ends_with(
      authorizations[0].at("scanPath").get<std::string>()));
  scan(auth.at("qrUrl"));
  // Confirming on the phone leaves the authorization in progress; it succeeds only after the clock
  // moves two seconds.
  EXPECT_EQ(px("GET", authPath).at("status"), "授权中");
  advance(2);
  EXPECT_EQ(px("GET", authPath).at("status"), "授权成功");

  const auto created = px("POST", "/pangxie/api/goods", goods);
  EXPECT_EQ(created.at("status"), "待审核");
  const auto id = std::to_string(created.at("goodsId").get<int64_t>());
  EXPECT_EQ(created.at("url"),
            "http://127.0.0.1:" + std::to_string(port_) + "/pangxie/goods/" + id);
  // One authorization publishes one product.
  EXPECT_EQ(call("POST", "/pangxie/api/goods", goods, pxHeaders_).second.at("code"), 3103);

  // 29 seconds and then 1 more pin the review to its 30-second mark. The two seconds spent on the
  // authorization do not count, because the product did not exist yet.
  advance(29);
  EXPECT_EQ(px("GET", "/pangxie/api/goods/" + id).at("status"), "待审核");
  advance(1);
  const auto listed = px("GET", "/pangxie/api/goods/" + id);
  EXPECT_EQ(listed.at("status"), "上架中");
  EXPECT_EQ(listed.at("price"), 45800);
  // The password was part of the published input but must not come back in the seller's answer.
  EXPECT_FALSE(listed.contains("gamePassword"));

  EXPECT_EQ(px("POST", "/pangxie/api/goods/" + id + "/off-shelf").at("status"), "已下架");
  // Uses call() because a refusal is expected: px() would record a failure for any code other than
  // 0.
  EXPECT_EQ(call("POST", "/pangxie/api/goods/" + id + "/off-shelf", nullptr, pxHeaders_)
                .second.at("code"),
            3002);
  EXPECT_EQ(px("GET", "/pangxie/api/goods?tab=off_shelf").at("total"), 1);
  EXPECT_EQ(px("POST", "/pangxie/api/goods/" + id + "/update", {{"price", 39900}}).at("price"),
            39900);
  // Relisting takes effect at once, with no second review to wait for, even though the price was
  // changed in between.
  EXPECT_EQ(px("POST", "/pangxie/api/goods/" + id + "/on-shelf").at("status"), "上架中");

  // Another seller does not see it.
  pxLogin("px-other");
  // A product of another seller is answered with an error code, not with its data.
  EXPECT_EQ(call("GET", "/pangxie/api/goods/" + id, nullptr, pxHeaders_).second.at("code"), 3001);
}

TEST_F(SandboxTest, PanzhiRoadFromProductThroughAuthorizationToOffline) {
  pzLogin();
  EXPECT_EQ(pz("GET", "/panzhi/openapi/v2/user/current").at("username"), "pz-seller");

  const auto created = pz("POST", "/panzhi/openapi/v2/products", pzProduct());
  EXPECT_EQ(created.at("status"), "待发布");
  EXPECT_EQ(created.at("publishStep"), "授权上号");
  EXPECT_EQ(created.at("salePrice"), "239.50");
  const auto no = created.at("productNo").get<std::string>();
  const auto base = "/panzhi/openapi/v2/products/" + no;

  // Nothing has asked for an authorization yet, so there is none to read. This dialect reports the
  // refusal through both the HTTP status and an errorCode.
  auto [missing, none] = call("GET", base + "/authorize", nullptr, pzHeaders_);
  EXPECT_EQ(missing, 404);
  EXPECT_EQ(none.at("errorCode"), "AUTH_NOT_FOUND");

  const auto qr = pz("POST", base + "/authorize");
  EXPECT_EQ(pz("GET", base + "/authorize").at("status"), "待扫码");
  scan(qr.at("qrUrl"));
  advance(2);
  const auto authorized = pz("GET", base + "/authorize");
  EXPECT_EQ(authorized.at("status"), "授权成功");
  // The finished authorization also moves the product from its authorization step to platform
  // processing, without a further call by the seller.
  EXPECT_EQ(authorized.at("publishStep"), "平台处理中");

  // Processing takes 30 seconds from the successful authorization.
  advance(30);
  const auto listed = pz("GET", base);
  EXPECT_EQ(listed.at("status"), "上架中");
  // The step is present but null once the product is listed, so a reader must handle null and not
  // just a missing key.
  EXPECT_TRUE(listed.at("publishStep").is_null());

  EXPECT_EQ(pz("POST", base + "/offline").at("status"), "已下架");
  // The filter uses an English constant while the answers carry the Chinese status.
  EXPECT_EQ(pz("GET", "/panzhi/openapi/v2/products?status=OFFLINE").at("total"), 1);
  // Prices are brought to two decimals on the way out: "199" becomes "199.00".
  EXPECT_EQ(pz("PUT", base, {{"salePrice", "199"}}).at("salePrice"), "199.00");
  EXPECT_EQ(pz("POST", base + "/online").at("status"), "上架中");

  auto http = client();
  auto details = http.Get("/panzhi/account/sellerDetails?goodsNo=" + no);
  ASSERT_TRUE(details);
  EXPECT_NE(details->body.find("wx-2001"), std::string::npos);
}

TEST_F(SandboxTest, PanzhiPublishStepScriptNeedsResubmitThenManualReview) {
  // The script lists where each round of processing ends, one entry per round: the first ends in a
  // request for new credentials, the second in manual handling.
  control("PUT", "/_control/faults/panzhi/publish-step",
          {{"script", {"重新提交账号密码", "人工处理"}}});
  pzLogin();
  const auto no = pzPublish();
  const auto base = "/panzhi/openapi/v2/products/" + no;
  EXPECT_EQ(pz("GET", base).at("publishStep"), "平台处理中");
  advance(30);
  EXPECT_EQ(pz("GET", base).at("publishStep"), "重新提交账号密码");
  // Resubmitting starts another round, which runs its own 30 seconds and uses up the second script
  // entry.
  EXPECT_EQ(pz("POST", base + "/resubmit", {{"gameAccount", "wx-2002"}, {"gamePassword", "new"}})
                .at("publishStep"),
            "平台处理中");
  advance(30);
  EXPECT_EQ(pz("GET", base).at("publishStep"), "人工处理");
  // Manual handling is ended by this control call. The product is on sale straight afterwards,
  // with no clock movement.
  control("POST", "/_control/products/panzhi/" + no + "/review", {{"pass", true}});
  EXPECT_EQ(pz("GET", base).at("status"), "上架中");
}

TEST_F(SandboxTest, ReviewPlanDecidesHowPangxieReviewEnds) {
  // One review plan, the seconds to let pass, and the state and rejection reason expected then; an
  // empty reason means none is checked.
  struct Case {
    json plan;
    int waitSeconds;
    std::string state;
    std::string reason;
  };
  // The first plan gives only a delay and relies on passing being the default. The last waits six
  // hours, 21600 seconds, to show that "never" is not just a long delay.
  const std::vector<Case> cases = {
      {{{"afterSeconds", 5}}, 5, "上架中", ""},
      {{{"mode", "reject"}, {"afterSeconds", 5}, {"reason", "截图模糊"}},
       5,
       "审核被拒",
       "截图模糊"},
      {{{"mode", "never"}}, 6 * 3600, "待审核", ""},
  };
  pxLogin();
  for (const auto& c : cases) {
    // The plan is in place before the product is created, so the new product's review follows it.
    control("PUT", "/_control/faults/pangxie/review", c.plan);
    // Each round publishes a new product with a new authorization, so no case depends on how the
    // previous review ended.
    const auto id = std::to_string(pxPublish());
    advance(c.waitSeconds);
    const auto goods = px("GET", "/pangxie/api/goods/" + id);
    EXPECT_EQ(goods.at("status"), c.state) << c.plan.dump();
    // Only a rejected product is expected to carry a reason, so the key is looked up for that case
    // alone.
    if (!c.reason.empty()) {
      EXPECT_EQ(goods.at("rejectReason"), c.reason);
    }
  }
}

TEST_F(SandboxTest, QrPlanEndsAuthorizationAsScripted) {
  pxLogin();
  struct Case {
    json plan;
    std::string status;
  };
  // The first two plans change how a confirmed scan ends. The third needs no phone: the server
  // scans by itself and the result is due after zero seconds.
  for (const auto& c :
       std::vector<Case>{{{{"result", "授权失败"}}, "授权失败"},
                         {{{"result", "需人工处理"}}, "需人工处理"},
                         {{{"autoScan", true}, {"resultAfterSeconds", 0}}, "授权成功"}}) {
    control("PUT", "/_control/faults/pangxie/qr", c.plan);
    const auto auth = px("POST", "/pangxie/api/goods/publish-auth", {{"gameCode", "wzry"}});
    // With autoScan the test leaves out the phone's step, so success can only come from the plan.
    if (!c.plan.value("autoScan", false)) {
      scan(auth.at("qrUrl"));
    }
    advance(2);
    EXPECT_EQ(px("GET", "/pangxie/api/goods/publish-auth/" + auth.at("authId").get<std::string>())
                  .at("status"),
              c.status);
  }

  // An expired QR code: the status says so and the scan page refuses.
  control("PUT", "/_control/faults/pangxie/qr", {{"lifetimeSeconds", 60}});
  const auto auth = px("POST", "/pangxie/api/goods/publish-auth", {{"gameCode", "wzry"}});
  // One second past the 60-second lifetime.
  advance(61);
  const auto status =
      px("GET", "/pangxie/api/goods/publish-auth/" + auth.at("authId").get<std::string>());
  // Expiry does not change the status; it is reported by a separate flag, so a client that polls
  // only the status would wait forever.
  EXPECT_EQ(status.at("status"), "待扫码");
  EXPECT_TRUE(status.at("expired").get<bool>());
  const auto qr = auth.at("qrUrl").get<std::string>();
  const auto path = qr.substr(qr.find("/pangxie/"));
  auto http = client();
  auto page = http.Get(path);
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("二维码已过期"), std::string::npos);
  // Looks for the text together with its closing button tag, so the same words elsewhere on the
  // page would not matter.
  EXPECT_EQ(page->body.find("确认授权</button>"), std::string::npos);
  // Posts although the button is gone, to show that the server refuses the confirmation itself and
  // does not rely on the page hiding it.
  auto confirm = http.Post(path, "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->status, 410);
}

TEST_F(SandboxTest, FaultScriptPlaysItsOutcomesInOrderOnBothDialects) {
  pxLogin();
  pzLogin();
  // A script entry is either a bare outcome name or an object that adds details, such as the
  // message of a business error. Each request to the operation takes the next entry.
  control(
      "PUT", "/_control/faults/pangxie/list-goods",
      {{"script", {"5xx", {{"outcome", "business"}, {"message", "商品库维护中"}}, "risk", "ok"}}});
  // The same outcome can name its own status: 503 here, against the 502 that a bare "5xx" gives.
  control("PUT", "/_control/faults/panzhi/list-goods",
          {{"script", {{{"outcome", "5xx"}, {"status", 503}}, "risk", "ok"}}});

  auto http = client();
  auto first = http.Get("/pangxie/api/goods", pxHeaders_);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 502);
  auto [s2, business] = call("GET", "/pangxie/api/goods", nullptr, pxHeaders_);
  EXPECT_EQ(business.at("code"), 5001);
  EXPECT_EQ(business.at("msg"), "商品库维护中");
  auto [s3, risk] = call("GET", "/pangxie/api/goods", nullptr, pxHeaders_);
  // The risk outcome takes each dialect's own form: a code in the JSON body here, HTTP 429 with an
  // errorCode on the other platform.
  EXPECT_EQ(risk, json({{"code", 4031}, {"msg", "操作过于频繁，请稍后再试"}}));
  EXPECT_EQ(px("GET", "/pangxie/api/goods").at("total"), 0);
  EXPECT_EQ(px("GET", "/pangxie/api/goods").at("total"), 0);  // the script is used up

  auto unavailable = http.Get("/panzhi/openapi/v2/products", pzHeaders_);
  ASSERT_TRUE(unavailable);
  EXPECT_EQ(unavailable->status, 503);
  auto [pzStatus, pzRisk] = call("GET", "/panzhi/openapi/v2/products", nullptr, pzHeaders_);
  EXPECT_EQ(pzStatus, 429);
  EXPECT_EQ(pzRisk.at("errorCode"), "RISK_CONTROL");
  EXPECT_EQ(pz("GET", "/panzhi/openapi/v2/products").at("total"), 0);

  const auto plan = control("GET", "/_control/faults");
  // Drawing goes on after the script has ended: four scripted outcomes plus the one ordinary
  // request that followed make 5.
  EXPECT_EQ(plan.at("pangxie").at("operations").at("list-goods").at("drawn"), 5);
  // Deleting without naming a platform or operation drops the plans altogether.
  control("DELETE", "/_control/faults");
  EXPECT_TRUE(control("GET", "/_control/faults").at("pangxie").at("operations").empty());
}

TEST_F(SandboxTest, SeededFailureRateRepeatsItsSequence) {
  pxLogin();
  // Sets the same plan each time and records sixteen requests as letters, so two runs can be
  // compared as strings.
  const auto run = [&] {
    // Putting the plan again restarts its random sequence from the seed; otherwise the second run
    // would continue where the first stopped.
    control("PUT", "/_control/faults/pangxie/profile", {{"failureRate", 0.5}, {"seed", 42}});
    std::string outcomes;
    auto http = client();
    for (int i = 0; i < 16; ++i) {
      auto result = http.Get("/pangxie/api/seller/profile", pxHeaders_);
      // The result is tested before its status because a failed request may have no response at
      // all.
      outcomes += result && result->status == 200 ? 'o' : 'x';
    }
    return outcomes;
  };
  const auto first = run();
  EXPECT_EQ(first, run());
  // Both letters must occur: a run that only succeeded or only failed would repeat too and prove
  // nothing about the rate.
  EXPECT_NE(first.find('o'), std::string::npos);
  EXPECT_NE(first.find('x'), std::string::npos);
}

TEST_F(SandboxTest, RefusedLoginAndDroppedConnections) {
  // The password stays correct, so the refusal comes from the seller's flag. It has its own code,
  // 1003, apart from 1002 for a wrong password.
  control("PUT", "/_control/sellers/pangxie/px-seller", {{"refusedLogin", true}});
  auto [status, refused] = call("POST", "/pangxie/api/seller/login",
                                {{"account", "px-seller"}, {"password", "px-pass"}});
  EXPECT_EQ(refused.at("code"), 1003);
  EXPECT_EQ(
      call("POST", "/pangxie/api/seller/login", {{"account", "px-other"}, {"password", "wrong"}})
          .second.at("code"),
      1002);

  // "refused": the connection closes with no answer at all.
  control("PUT", "/_control/faults/pangxie/login", {{"script", {"refused"}}});
  {
    auto http = client();
    auto dropped = http.Post("/pangxie/api/seller/login",
                             json{{"account", "px-other"}, {"password", "px-pass"}}.dump(),
                             "application/json");
    // An empty result means that not even an HTTP error status arrived.
    EXPECT_FALSE(dropped);
  }

  // "no-answer": the request is held past the client's timeout.
  control("PUT", "/_control/faults/pangxie/login", {{"script", {"no-answer"}}, {"holdMs", 20000}});
  {
    auto http = client(1);
    const auto started = std::chrono::steady_clock::now();
    auto held = http.Post("/pangxie/api/seller/login",
                          json{{"account", "px-other"}, {"password", "px-pass"}}.dump(),
                          "application/json");
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(held);
    // A read error shows that the connection was made and only the answer was missing, unlike a
    // refused connection.
    EXPECT_EQ(held.error(), httplib::Error::Read);
    // The lower bound leaves 100 ms of slack under the one-second timeout. The upper bound is far
    // below the 20-second hold, so the wait must have ended on the client's side.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(5));
  }
  pxLogin("px-other");  // the script is used up
}

TEST_F(SandboxTest, HeldRequestsLeaveTheOthersServed) {
  pxLogin();
  // Twelve entries for twelve clients, so each of the requests below is held.
  control("PUT", "/_control/faults/pangxie/list-goods",
          {{"script", json::array({"no-answer", "no-answer", "no-answer", "no-answer", "no-answer",
                                   "no-answer", "no-answer", "no-answer", "no-answer", "no-answer",
                                   "no-answer", "no-answer"})},
           {"holdMs", 20000}});
  // A known delay on the other operation gives the measurement below a lower bound and shows that
  // latency applies per operation.
  control("PUT", "/_control/faults/pangxie/games", {{"latency", {{"fixedMs", 300}}}});
  std::vector<std::thread> held;
  held.reserve(12);
  for (int i = 0; i < 12; ++i) {
    held.emplace_back([this] {
      // The two-second timeout limits how long the test has to wait for these threads at the end.
      auto http = client(2);
      EXPECT_FALSE(http.Get("/pangxie/api/goods", pxHeaders_));
    });
  }
  // A real sleep, as the threads need actual time to get their requests to the server before the
  // measurement starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(px("GET", "/pangxie/api/games").size(), 30U);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, std::chrono::milliseconds(300));  // the games latency
  // The held clients give up two seconds after they start, about 1.7 seconds into this
  // measurement. An answer within 1.5 seconds therefore did not have to wait for them to leave.
  EXPECT_LT(waited, std::chrono::milliseconds(1500));
  // A std::thread destroyed while still joinable ends the program, so each one is joined before
  // the vector goes.
  for (auto& thread : held) {
    thread.join();
  }
}

TEST_F(SandboxTest, SessionsEndByControlCallOrByTheirLifetime) {
  pxLogin();
  pzLogin();
  control("POST", "/_control/sessions/pangxie/expire", {{"account", "px-seller"}});
  auto [pxStatus, pxExpired] = call("GET", "/pangxie/api/seller/profile", nullptr, pxHeaders_);
  // The old cookie is still sent, so this is the answer to a session that ended on the server's
  // side.
  EXPECT_EQ(pxExpired, json({{"code", 1001}, {"msg", "登录已失效，请重新登录"}}));

  control("PUT", "/_control/sellers/panzhi/pz-seller", {{"sessionSeconds", 60}});
  // Signs in again after the change, so that the session under test is one created with the
  // 60-second lifetime.
  pzLogin();
  // Valid at 59 seconds and gone at 60. The request in between also shows that using a session
  // does not extend it.
  advance(59);
  pz("GET", "/panzhi/openapi/v2/user/current");
  advance(1);
  auto [pzStatus, pzExpired] = call("GET", "/panzhi/openapi/v2/user/current", nullptr, pzHeaders_);
  EXPECT_EQ(pzStatus, 401);
  EXPECT_EQ(pzExpired.at("errorCode"), "TOKEN_INVALID");
  EXPECT_EQ(call("GET", "/panzhi/openapi/v2/user/current").first, 401);  // no token at all
}

// Builds lists of known size through the control API, then checks filtering, paging, order and the
// refusal of bad queries in both dialects.
TEST_F(SandboxTest, GoodsListsArePagedPerTabAndSeller) {
  json products = json::array();
  // Every fourth product is off the shelf: 4, 8, 12, 16 and 20 make 5, which leaves 18 on sale.
  for (int i = 1; i <= 23; ++i) {
    products.push_back({{"platform", "pangxie"},
                        {"seller", "px-seller"},
                        {"gameCode", "yjwj"},
                        {"title", "商品" + std::to_string(i)},
                        {"price", 1000 + i},
                        {"sellerPhone", "13800138000"},
                        {"gameAccount", "a"},
                        {"gamePassword", "p"},
                        {"state", i % 4 == 0 ? "已下架" : "上架中"}});
  }
  // Another seller's product with no state given; it must not show up in any total below.
  products.push_back({{"platform", "pangxie"},
                      {"seller", "px-other"},
                      {"gameCode", "yjwj"},
                      {"title", "别人的"},
                      {"price", 1},
                      {"sellerPhone", "13800138000"},
                      {"gameAccount", "a"},
                      {"gamePassword", "p"}});
  control("POST", "/_control/seed", {{"products", products}});
  pxLogin();

  std::vector<std::string> titles;
  for (int page = 1; page <= 3; ++page) {
    const auto answer =
        px("GET", "/pangxie/api/goods?tab=on_sale&page=" + std::to_string(page) + "&pageSize=7");
    EXPECT_EQ(answer.at("total"), 18);
    // 18 products at 7 a page fill two pages and leave 4 for the third.
    EXPECT_EQ(answer.at("list").size(), page < 3 ? 7U : 4U);
    for (const auto& goods : answer.at("list")) {
      EXPECT_EQ(goods.at("status"), "上架中");
      titles.push_back(goods.at("title"));
    }
  }
  EXPECT_EQ(titles.front(), "商品23");  // newest first
  // Eighteen different titles over three pages mean that nothing was repeated or skipped at a page
  // boundary.
  EXPECT_EQ(std::set<std::string>(titles.begin(), titles.end()).size(), 18U);
  // A page past the end is an empty list, not an error.
  EXPECT_TRUE(px("GET", "/pangxie/api/goods?tab=on_sale&page=4&pageSize=7").at("list").empty());
  EXPECT_EQ(px("GET", "/pangxie/api/goods?tab=off_shelf").at("total"), 5);
  // Without a tab both states are counted, 18 and 5, and still only this seller's products.
  EXPECT_EQ(px("GET", "/pangxie/api/goods").at("total"), 23);

  json panzhi = json::array();
  for (int i = 1; i <= 5; ++i) {
    panzhi.push_back({{"platform", "panzhi"},
                      {"seller", "pz-seller"},
                      {"gameCode", "1003"},
                      {"title", "盼之" + std::to_string(i)},
                      {"price", 100 * i},
                      {"sellerPhone", "13800138000"},
                      {"gameAccount", "a"},
                      {"gamePassword", "p"}});
  }
  control("POST", "/_control/seed", {{"products", panzhi}});
  pzLogin();
  // Five products at 2 a page make 3 pages, and the last holds the oldest one. Its seeded price of
  // 100 is shown as "1.00", so the control API counts in hundredths.
  const auto last = pz("GET", "/panzhi/openapi/v2/products?status=ON_SALE&pageNo=3&pageSize=2");
  EXPECT_EQ(last.at("total"), 5);
  EXPECT_EQ(last.at("pages"), 3);
  ASSERT_EQ(last.at("records").size(), 1U);
  EXPECT_EQ(last.at("records")[0].at("productName"), "盼之1");
  EXPECT_EQ(last.at("records")[0].at("salePrice"), "1.00");
  // The filter is case-sensitive: the lower-case form of a valid status is refused, not treated as
  // no filter.
  auto [badStatus, bad] =
      call("GET", "/panzhi/openapi/v2/products?status=on_sale", nullptr, pzHeaders_);
  EXPECT_EQ(badStatus, 400);
  EXPECT_EQ(bad.at("errorCode"), "PARAM_INVALID");

  // One query per rule: an unknown tab, a page size above 50, a page below 1, and a page that is
  // not a number.
  for (const std::string query : {"tab=onsale", "pageSize=51", "page=0", "page=x"}) {
    EXPECT_EQ(call("GET", "/pangxie/api/goods?" + query, nullptr, pxHeaders_).second.at("code"),
              2001)
        << query;
  }
}

TEST_F(SandboxTest, StateSurvivesARestart) {
  pxLogin();
  const auto id = std::to_string(pxPublish());
  // No request uses this entry before the restart. If plans were kept, the first query afterwards
  // would fail.
  control("PUT", "/_control/faults/pangxie/query", {{"script", {"5xx"}}});
  restart();
  // The session, the product, the clock's offset and the review due time are kept; the fault
  // plan is not.
  EXPECT_EQ(px("GET", "/pangxie/api/goods/" + id).at("status"), "待审核");
  // The review became due 30 seconds after publishing, and that due time must have been stored for
  // the product to be listed now.
  advance(30);
  EXPECT_EQ(px("GET", "/pangxie/api/goods/" + id).at("status"), "上架中");
  // The second restart checks that the listed state itself was saved.
  restart();
  EXPECT_EQ(px("GET", "/pangxie/api/goods/" + id).at("status"), "上架中");
  // Two seconds from pxPublish() and thirty from this test.
  EXPECT_EQ(control("GET", "/_control/clock").at("offsetSeconds"), 32);
}

TEST_F(SandboxTest, ControlApiExistsOnlyWhenAskedFor) {
  // Same data file with the control API off, so the seeded sellers are still there for the login
  // at the end.
  restart(false);
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"GET", "/_control/faults"}, {"POST", "/_control/reset"}, {"POST", "/_control/clock"}}) {
    auto http = client();
    auto result = method == "GET" ? http.Get(path) : http.Post(path, "{}", "application/json");
    ASSERT_TRUE(result);
    // The routes look absent rather than forbidden.
    EXPECT_EQ(result->status, 404) << path;
  }
  pxLogin();  // the platform itself still serves, with the sellers kept
}

TEST_F(SandboxTest, BuyerPageBuysAProductIntoTrading) {
  pzLogin();
  const auto no = pzPublish();
  // Finishes the platform's processing, so that the product is on sale and can be bought.
  advance(30);
  auto http = client();
  auto page = http.Get("/panzhi/buy/" + no);
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("立即购买"), std::string::npos);
  // The name is percent-encoded UTF-8, as a browser form would send it; the order below must show
  // it decoded.
  auto bought = http.Post("/panzhi/buy/" + no, "buyer=%E5%B0%8F%E6%98%8E",
                          "application/x-www-form-urlencoded");
  ASSERT_TRUE(bought);
  EXPECT_EQ(bought->status, 200);
  EXPECT_NE(bought->body.find("交易中"), std::string::npos);
  EXPECT_EQ(pz("GET", "/panzhi/openapi/v2/products/" + no).at("status"), "交易中");
  const auto orders = control("GET", "/_control/orders/panzhi");
  ASSERT_EQ(orders.size(), 1U);
  EXPECT_EQ(orders[0].at("buyer"), "小明");
  // The product was offered at "239.5", which is 23950 in hundredths.
  EXPECT_EQ(orders[0].at("priceCents"), 23950);
  auto again = http.Post("/panzhi/buy/" + no, "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(again);
  // The product is already in trading, so a second purchase conflicts and is refused.
  EXPECT_EQ(again->status, 409);
}

TEST_F(SandboxTest, PlatformSideChangesShowInTheSellersAnswers) {
  const auto seeded = control("POST", "/_control/seed",
                              {{"products",
                                {{{"platform", "pangxie"},
                                  {"seller", "px-seller"},
                                  {"gameCode", "yjwj"},
                                  {"title", "甲"},
                                  {"price", 500},
                                  {"sellerPhone", "13800138000"},
                                  {"gameAccount", "steam-1"},
                                  {"gamePassword", "p"},
                                  {"state", "已下架"}}}}});
  // The seed's answer gives two identities: control calls address the product by its code, the
  // seller's API by its numeric id.
  const auto code = seeded.at("products")[0].at("code").get<std::string>();
  const auto id = std::to_string(seeded.at("products")[0].at("id").get<int64_t>());
  pxLogin();
  // One platform-side action with its body, and the status and on-sale count the seller must see
  // right after it.
  struct Step {
    std::string action;
    json body;
    std::string status;
    int onSaleTotal;
  };
  // The steps act on the same product, so their order matters: it is put on sale, edited while on
  // sale, and then deleted.
  for (const auto& step : std::vector<Step>{
           {"relist", nullptr, "上架中", 1},
           {"edit", {{"gameAccount", "steam-2"}, {"price", 800}}, "上架中", 1},
           {"delete", nullptr, "已删除", 0},
       }) {
    control("POST", "/_control/products/pangxie/" + code + "/" + step.action, step.body);
    // A deleted product can still be read by id, with its last data; only the lists drop it.
    const auto goods = px("GET", "/pangxie/api/goods/" + id);
    EXPECT_EQ(goods.at("status"), step.status) << step.action;
    EXPECT_EQ(px("GET", "/pangxie/api/goods?tab=on_sale").at("total"), step.onSaleTotal);
  }
  EXPECT_EQ(px("GET", "/pangxie/api/goods/" + id).at("gameAccount"), "steam-2");
  EXPECT_EQ(px("GET", "/pangxie/api/goods/" + id).at("price"), 800);
  EXPECT_EQ(px("GET", "/pangxie/api/goods").at("total"), 0);  // 已删除 is left out

  // An unknown state, an unknown publishing step and a negative price. Each must be refused as bad
  // input, with a requestId in the answer.
  for (const auto& body :
       std::vector<json>{{{"state", "卖光了"}}, {{"publishStep", "审核中"}}, {{"price", -1}}}) {
    auto [status, answer] = call("POST", "/_control/products/pangxie/" + code + "/edit", body);
    EXPECT_EQ(status, 400) << body.dump();
    EXPECT_EQ(answer.at("code"), "bad_input");
    EXPECT_TRUE(answer.contains("requestId"));
  }
  EXPECT_EQ(call("POST", "/_control/products/pangxie/PX99999999/relist").first, 404);
}

// Signs in through each platform's web page, takes the curl command from the HTML and sends that
// same request, so the printed command is checked by use.
TEST_F(SandboxTest, LoginPageHandsOutAWorkingCurlCommand) {
  for (const std::string platform : {"pangxie", "panzhi"}) {
    auto http = client();
    const auto account = platform == "pangxie" ? "px-seller" : "pz-seller";
    const auto password = platform == "pangxie" ? "px-pass" : "pz-pass";
    auto page = http.Post("/" + platform + "/login",
                          std::string("account=") + account + "&password=" + password,
                          "application/x-www-form-urlencoded");
    ASSERT_TRUE(page);
    std::smatch match;
    // The page escapes quotes as &#39;, and the pattern matches that form. The host is skipped;
    // the three groups are the path, the header name and the header value.
    const std::regex curl(
        "curl &#39;http://[^/]+(/[^&]+)&#39;.*-H &#39;([^:]+): ([^&]+)&#39;</pre>");
    ASSERT_TRUE(std::regex_search(page->body, match, curl)) << page->body;
    // The header name comes from the page too, so one loop covers both platforms' ways of carrying
    // a session.
    auto signedIn = http.Get(match[1].str(), {{match[2].str(), match[3].str()}});
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->status, 200) << platform;
    // The account name in the answer shows that the session belongs to the seller who signed in.
    EXPECT_NE(signedIn->body.find(account), std::string::npos) << signedIn->body;

    auto wrong =
        http.Post("/" + platform + "/login", std::string("account=") + account + "&password=x",
                  "application/x-www-form-urlencoded");
    ASSERT_TRUE(wrong);
    EXPECT_NE(wrong->body.find("账号或密码错误"), std::string::npos);
  }
}

TEST_F(SandboxTest, ProductInputIsCheckedAgainstTheCatalogue) {
  pxLogin();
  pzLogin();
  // A change that breaks one rule of an otherwise valid product, and the exact message it must
  // produce.
  struct Case {
    json change;
    std::string message;
  };
  for (const auto& c :
       std::vector<Case>{{{{"attributes", {{"rank", "黄金"}}}}, "商品属性“段位”的取值无效"},
                         {{{"attributes", {{"colour", "red"}}}}, "未知的商品属性：colour"},
                         {{{"price", 0}}, "价格必须是大于 0 的金额"},
                         {{{"sellerPhone", "12345"}}, "卖家手机号必须是 11 位手机号码"},
                         {{{"title", ""}}, "请填写商品标题"}}) {
    // Every case gets its own completed authorization, so the refusal can only be about the
    // product's input.
    const auto auth = px("POST", "/pangxie/api/goods/publish-auth", {{"gameCode", "wzry"}});
    scan(auth.at("qrUrl"));
    advance(2);
    auto goods = pxGoods();
    // update() replaces whole top-level keys. A case that changes attributes therefore sends just
    // that one attribute, without the server, rank and hero count of the base product.
    goods.update(c.change);
    goods["authId"] = auth.at("authId");
    auto [status, answer] = call("POST", "/pangxie/api/goods", goods, pxHeaders_);
    EXPECT_EQ(answer, json({{"code", 2001}, {"msg", c.message}})) << c.change.dump();
  }
  auto product = pzProduct();
  // A number where the dialect wants a decimal string.
  product["salePrice"] = 239.5;
  auto [status, answer] = call("POST", "/panzhi/openapi/v2/products", product, pzHeaders_);
  EXPECT_EQ(status, 400);
  EXPECT_EQ(answer.at("errorCode"), "PARAM_INVALID");
  EXPECT_EQ(pz("GET", "/panzhi/openapi/v2/games/1001/attrs")[1].at("inputType"), "SELECT");
}

TEST_F(SandboxTest, PangxieCatalogueIsPagedAndOpenedOnlyForMerchants) {
  pxLogin();
  std::vector<json> games;
  for (int page = 1; page <= 5; ++page) {
    const auto answer =
        px("GET", "/pangxie/api/catalog/games?page=" + std::to_string(page) + "&pageSize=7");
    EXPECT_EQ(answer.at("total"), 30);
    EXPECT_EQ(answer.at("page"), page);
    // 30 games at 7 a page give four full pages and 2 on the fifth.
    EXPECT_EQ(answer.at("list").size(), page < 5 ? 7U : 2U);
    games.insert(games.end(), answer.at("list").begin(), answer.at("list").end());
  }
  EXPECT_TRUE(px("GET", "/pangxie/api/catalog/games?page=6&pageSize=7").at("list").empty());
  EXPECT_EQ(px("GET", "/pangxie/api/catalog/games").at("list").size(), 30U);  // 50 a page
  std::set<std::string> ids;
  int opened = 0;
  int unknownBatchImport = 0;
  for (const auto& game : games) {
    ids.insert(game.at("gameId").get<std::string>());
    opened += game.at("opened").get<bool>() ? 1 : 0;
    // batchImport has three states: true, false, and left out when it is not known. Reading it
    // with at() would throw for the last.
    unknownBatchImport += game.contains("batchImport") ? 0 : 1;
  }
  EXPECT_EQ(ids.size(), 30U);
  // Half of the 30 games are open to a merchant; the personal seller below gets none.
  EXPECT_EQ(opened, 15);
  EXPECT_GT(unknownBatchImport, 0);
  const auto& king = games[0];
  EXPECT_EQ(king.at("gameId"), "wzry");
  EXPECT_EQ(king.at("gameName"), "王者荣耀");
  EXPECT_EQ(king.at("batchImport"), true);
  EXPECT_EQ(king.at("template").at("url"),
            "http://127.0.0.1:" + std::to_string(port_) + "/pangxie/static/templates/wzry.xlsx");
  EXPECT_TRUE(games[2].at("template").is_null());  // 永劫无间 has no import template

  // The icon is the sandbox's own address and answers a PNG.
  const auto icon = king.at("icon").get<std::string>();
  EXPECT_EQ(icon, "http://127.0.0.1:" + std::to_string(port_) + "/pangxie/static/icons/wzry.png");
  auto http = client();
  // The client already knows host and port, so just the path of the absolute address is requested.
  auto picture = http.Get(icon.substr(icon.find("/pangxie/")));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  // The first eight bytes of a PNG file are a fixed signature, so this tests the content and not
  // only the declared type.
  EXPECT_EQ(picture->body.substr(0, 8), "\x89PNG\r\n\x1a\n");

  // The limit is 100 a page here, twice that of the goods list; 101 is the first size refused.
  for (const std::string query : {"pageSize=101", "page=0", "pageSize=x"}) {
    EXPECT_EQ(
        call("GET", "/pangxie/api/catalog/games?" + query, nullptr, pxHeaders_).second.at("code"),
        2001)
        << query;
  }

  // A personal seller has no game opened.
  control("POST", "/_control/seed",
          {{"sellers",
            {{{"platform", "pangxie"},
              {"account", "px-personal"},
              {"password", "px-pass"},
              {"personal", true}}}}});
  pxLogin("px-personal");
  const auto personal = px("GET", "/pangxie/api/catalog/games");
  ASSERT_EQ(personal.at("list").size(), 30U);
  for (const auto& game : personal.at("list")) {
    // The games are still listed for this seller; only the opened flag differs.
    EXPECT_FALSE(game.at("opened").get<bool>()) << game.at("gameId");
  }
}

TEST_F(SandboxTest, PanzhiCatalogueKeysGamesByNumericIds) {
  pzLogin();
  // 20 games at 15 a page leave 5 on the second and last page.
  const auto page = pz("GET", "/panzhi/openapi/v2/catalog/games?pageNo=2&pageSize=15");
  EXPECT_EQ(page.at("total"), 20);
  EXPECT_EQ(page.at("pages"), 2);
  EXPECT_EQ(page.at("records").size(), 5U);
  std::map<std::string, std::string> names;
  // Without paging parameters all 20 games fit on one page, which the count of collected names
  // confirms.
  const auto all = pz("GET", "/panzhi/openapi/v2/catalog/games");
  for (const auto& game : all.at("records")) {
    const auto id = game.at("gameId").get<std::string>();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9]+"))) << id;
    EXPECT_NE(game.at("icon").get<std::string>().find("/panzhi/static/icons/" + id + ".png"),
              std::string::npos);
    names[id] = game.at("gameName");
  }
  // The map is keyed by id, so 20 entries also mean that no id occurs twice. The size is checked
  // before operator[], which would add an entry for a missing id.
  EXPECT_EQ(names.size(), 20U);
  EXPECT_EQ(names["1001"], "王者荣耀");
  EXPECT_EQ(names["1004"], "原神（官服）");  // named differently from 螃蟹's 原神
  EXPECT_EQ(pz("GET", "/panzhi/openapi/v2/games").size(), 20U);

  // The 螃蟹 codes are not 盼之 games: neither for attributes nor for products.
  auto [status, answer] = call("GET", "/panzhi/openapi/v2/games/wzry/attrs", nullptr, pzHeaders_);
  EXPECT_EQ(status, 404);
  EXPECT_EQ(answer.at("errorCode"), "GAME_NOT_FOUND");
  auto product = pzProduct();
  // The rest of the product is valid, so the 404 comes from the other platform's game code.
  product["gameId"] = "hpjy";
  EXPECT_EQ(call("POST", "/panzhi/openapi/v2/products", product, pzHeaders_).first, 404);
}

TEST_F(SandboxTest, PublishConfigAnswersFieldsRegionsAndServersPerRegion) {
  pxLogin();
  pzLogin();
  const auto config = px("GET", "/pangxie/api/catalog/games/wzry/publish-config");
  EXPECT_EQ(config.at("gameId"), "wzry");
  // Indexed by key so that the checks do not depend on the order of the fields.
  std::map<std::string, json> fields;
  for (const auto& field : config.at("fields")) {
    fields[field.at("key").get<std::string>()] = field;
  }
  struct Expected {
    std::string key;
    std::string control;
    bool required;
  };
  // A sample covering each kind of control: input, image, single, multi and text.
  for (const auto& e : std::vector<Expected>{{"title", "input", true},
                                             {"screenshots", "image", true},
                                             {"server", "single", true},
                                             {"rareSkins", "multi", false},
                                             {"heroCount", "input", false},
                                             {"note", "text", false}}) {
    // Must stop the test here: operator[] on the map would quietly create a null field for a
    // missing key.
    ASSERT_TRUE(fields.count(e.key)) << e.key;
    EXPECT_EQ(fields[e.key].at("control"), e.control) << e.key;
    EXPECT_EQ(fields[e.key].at("required"), e.required) << e.key;
  }
  EXPECT_EQ(fields["rank"].at("options"), json({"钻石", "星耀", "王者", "荣耀王者"}));
  EXPECT_EQ(fields["server"].at("modes"), json({"发布页", "批量导入"}));
  EXPECT_EQ(config.at("shots"), json({"官方截图", "自助截图"}));
  EXPECT_EQ(config.at("regions"),
            json({{{"name", "安卓QQ"}}, {{"name", "安卓微信"}}, {{"name", "苹果QQ"}}}));

  std::set<std::string> serverIds;
  std::vector<size_t> counts;
  for (const auto& region : config.at("regions")) {
    const auto name = region.at("name").get<std::string>();
    // Region names contain Chinese characters and have to be percent-encoded in the query.
    const auto answer = px("GET", "/pangxie/api/catalog/games/wzry/publish-config/servers?region=" +
                                      httplib::detail::encode_query_param(name));
    EXPECT_EQ(answer.at("region"), name);
    counts.push_back(answer.at("servers").size());
    for (const auto& server : answer.at("servers")) {
      serverIds.insert(server.at("id").get<std::string>());
      EXPECT_EQ(server.at("label"), name + " " + server.at("name").get<std::string>());
    }
  }
  // Counts follow the order of the regions. They add up to 6, the number of distinct ids, so no
  // server is listed under two regions.
  EXPECT_EQ(counts, std::vector<size_t>({3, 2, 1}));
  EXPECT_EQ(serverIds.size(), 6U);
  EXPECT_TRUE(serverIds.count("px-1001"));

  const auto form = pz("GET", "/panzhi/openapi/v2/catalog/games/1001/publish-form");
  // Comparing the whole object also catches extra keys, and fixes that a field without choices
  // answers an empty list rather than leaving it out.
  EXPECT_EQ(form.at("fields")[1], json({{"fieldKey", "screenshots"},
                                        {"fieldName", "账号截图"},
                                        {"must", true},
                                        {"type", "IMAGE"},
                                        {"values", json::array()},
                                        {"scenes", {"发布页"}}}));
  EXPECT_EQ(form.at("servers")[0],
            json({{"serverId", "pz-1001"}, {"serverName", "1区"}, {"regionName", "安卓QQ"}}));
  // This dialect has no call per region: all 3 + 2 + 1 servers come in one list, each naming its
  // region.
  EXPECT_EQ(form.at("servers").size(), 6U);
  EXPECT_EQ(form.at("screenshotWays"), json({"官方截图", "自助截图"}));

  EXPECT_EQ(call("GET", "/pangxie/api/catalog/games/wzry/publish-config/servers?region=火星",
                 nullptr, pxHeaders_)
                .second.at("code"),
            2001);
  EXPECT_EQ(
      call("GET", "/pangxie/api/catalog/games/nope/publish-config", nullptr, pxHeaders_).second,
      json({{"code", 2002}, {"msg", "游戏不存在：nope"}}));
  auto [status, missing] =
      call("GET", "/panzhi/openapi/v2/catalog/games/9999/publish-form", nullptr, pzHeaders_);
  EXPECT_EQ(status, 404);
  EXPECT_EQ(missing.at("errorCode"), "GAME_NOT_FOUND");
}

TEST_F(SandboxTest, ControlChangesOfTheCatalogueAreWhatTheNextReadAnswers) {
  pxLogin();
  // A small valid config with two fields and one server in each of two regions. It is also the
  // base that the invalid cases below modify.
  const json config = {{"fields",
                        {{{"key", "title"},
                          {"label", "标题"},
                          {"required", true},
                          {"control", "input"},
                          {"options", json::array()},
                          {"modes", {"发布页"}}},
                         {{"key", "platform"},
                          {"label", "系统"},
                          {"required", false},
                          {"control", "single"},
                          {"options", {"安卓", "苹果"}},
                          {"modes", {"发布页"}}}}},
                       {"servers",
                        {{{"id", "px-9"}, {"label", "官服 一区"}, {"path", {"官服", "一区"}}},
                         {{"id", "px-10"}, {"label", "B服 一区"}, {"path", {"B服", "一区"}}}}},
                       {"shots", {"自助截图"}}};
  // The answer to the PUT must equal what was sent, and the read after it shows that it was
  // stored.
  EXPECT_EQ(control("PUT", "/_control/catalog/pangxie/games/ys/config", config), config);
  EXPECT_EQ(control("GET", "/_control/catalog/pangxie/games/ys/config"), config);
  const auto answered = px("GET", "/pangxie/api/catalog/games/ys/publish-config");
  EXPECT_EQ(answered.at("fields"), config.at("fields"));
  // Regions are not part of the config: they come from the first element of each server's path,
  // and the second element becomes the server's name.
  EXPECT_EQ(answered.at("regions"), json({{{"name", "官服"}}, {{"name", "B服"}}}));
  EXPECT_EQ(px("GET", "/pangxie/api/catalog/games/ys/publish-config/servers?region=B%E6%9C%8D")
                .at("servers"),
            json({{{"id", "px-10"}, {"label", "B服 一区"}, {"name", "一区"}}}));

  struct Bad {
    json change;
    std::string message;
  };
  // Each case breaks one rule: an unknown control, an empty key, an empty label, a path without
  // its second part, and a list replaced by null.
  for (const auto& c :
       std::vector<Bad>{{{{"fields", {{{"key", "a"}, {"label", "甲"}, {"control", "slider"}}}}},
                         "发布字段“a”的控件类型无效，只能是 image、input、multi、single 或 text"},
                        {{{"fields", {{{"key", ""}, {"label", "甲"}, {"control", "text"}}}}},
                         "发布字段的 key 不能为空"},
                        {{{"fields", {{{"key", "a"}, {"label", ""}, {"control", "text"}}}}},
                         "发布字段“a”的名称（label）不能为空"},
                        {{{"servers", {{{"id", "s"}, {"label", "一区"}, {"path", {"官服"}}}}}},
                         "区服“s”的 path 必须是 [大区名, 区服名]"},
                        {{{"shots", nullptr}}, "配置必须有 fields、servers 和 shots 三个列表"}}) {
    auto body = config;
    // Replaces one of the three top-level lists and leaves the other two valid, so the message
    // must be about the changed one.
    body.update(c.change);
    auto [status, answer] = call("PUT", "/_control/catalog/pangxie/games/ys/config", body);
    EXPECT_EQ(status, 400) << c.change.dump();
    EXPECT_EQ(answer.at("code"), "bad_input");
    EXPECT_EQ(answer.at("message"), c.message);
  }
  // None of the five refused changes may have left a trace.
  EXPECT_EQ(control("GET", "/_control/catalog/pangxie/games/ys/config"), config);

  // A new game gets a default config; a removed one is gone from every call.
  const auto added = control("PUT", "/_control/catalog/pangxie/games/xyx",
                             {{"name", "新游戏"}, {"opened", true}, {"batchImport", nullptr}});
  EXPECT_EQ(added.at("icon"), "/pangxie/static/icons/xyx.png");
  // With 31 games at 10 a page, the fourth page holds just the new one, which shows that additions
  // go to the end.
  const auto list = px("GET", "/pangxie/api/catalog/games?page=4&pageSize=10").at("list");
  ASSERT_EQ(list.size(), 1U);
  EXPECT_EQ(list[0].at("gameName"), "新游戏");
  EXPECT_FALSE(list[0].contains("batchImport"));
  EXPECT_FALSE(px("GET", "/pangxie/api/catalog/games/xyx/publish-config").at("fields").empty());
  control("DELETE", "/_control/catalog/pangxie/games/xyx");
  EXPECT_EQ(call("GET", "/pangxie/api/catalog/games/xyx/publish-config", nullptr, pxHeaders_)
                .second.at("code"),
            2002);
  EXPECT_EQ(control("GET", "/_control/catalog/pangxie").size(), 30U);
  // Game ids on this platform are numeric, so creating "abc" is bad input, while deleting it
  // simply finds nothing.
  EXPECT_EQ(call("PUT", "/_control/catalog/panzhi/games/abc", {{"name", "x"}}).first, 400);
  EXPECT_EQ(call("DELETE", "/_control/catalog/panzhi/games/abc").first, 404);

  control("POST", "/_control/reset");
  // Reset also discards changes to the catalogue, so the config is no longer the one put above.
  EXPECT_NE(control("GET", "/_control/catalog/pangxie/games/ys/config"), config);
}

TEST_F(SandboxTest, CatalogueCallsNeedASessionAndMeetTheirFaults) {
  // These calls pass no headers, so they run without a session even though the paths are valid.
  for (const std::string path :
       {"/pangxie/api/catalog/games", "/pangxie/api/catalog/games/wzry/publish-config",
        "/pangxie/api/catalog/games/wzry/publish-config/servers?region=%E5%AE%89%E5%8D%93QQ"}) {
    EXPECT_EQ(call("GET", path).second, json({{"code", 1001}, {"msg", "登录已失效，请重新登录"}}))
        << path;
  }
  for (const std::string path :
       {"/panzhi/openapi/v2/catalog/games", "/panzhi/openapi/v2/catalog/games/1001/publish-form"}) {
    auto [status, answer] = call("GET", path);
    EXPECT_EQ(status, 401) << path;
    EXPECT_EQ(answer.at("errorCode"), "TOKEN_INVALID") << path;
  }

  pxLogin();
  pzLogin();
  // Both dialects name this operation the same, but each platform has its own plan.
  control("PUT", "/_control/faults/pangxie/catalog",
          {{"script", {"5xx", {{"outcome", "business"}, {"message", "游戏目录同步中"}}, "ok"}}});
  control("PUT", "/_control/faults/panzhi/catalog", {{"script", {"risk"}}});
  auto http = client();
  auto failed = http.Get("/pangxie/api/catalog/games", pxHeaders_);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 502);
  EXPECT_EQ(call("GET", "/pangxie/api/catalog/games", nullptr, pxHeaders_).second,
            json({{"code", 5001}, {"msg", "游戏目录同步中"}}));
  EXPECT_EQ(px("GET", "/pangxie/api/catalog/games").at("total"), 30);
  EXPECT_EQ(call("GET", "/panzhi/openapi/v2/catalog/games", nullptr, pzHeaders_).first, 429);
  // Only the catalogue operation was planned: the configs answer.
  px("GET", "/pangxie/api/catalog/games/wzry/publish-config");
  // Three list calls drew from the plan; the config read just before did not, so it belongs to
  // another operation.
  EXPECT_EQ(
      control("GET", "/_control/faults").at("pangxie").at("operations").at("catalog").at("drawn"),
      3);
}

// The program itself: --listen with port 0 prints the port it got, --demo seeds the sellers of
// the shared demo file, and SIGTERM ends it.
TEST(SandboxProgram, DemoStartOnAFreePort) {
  const auto data = std::filesystem::temp_directory_path() /
                    ("sandbox-program-" + std::to_string(::getpid()) + ".sqlite");
  // A file left under a reused process id would bring old sellers and products into the count
  // below.
  std::filesystem::remove(data);
  int output[2];
  // The pipe carries the child's standard output, the only place where the chosen port can be
  // learned.
  ASSERT_EQ(pipe(output), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    // The path is given twice because the second one becomes argv[0]. The null that ends a
    // variadic list needs the cast to have pointer type.
    execl(SANDBOX_BINARY, SANDBOX_BINARY, "--listen", "127.0.0.1:0", "--data", data.c_str(),
          "--demo", static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit ends the copy at once, without running the test
    // program's exit handlers a second time.
    _exit(127);
  }
  // The parent must drop its write end, or the read below would never see end-of-file if the child
  // died before printing a line.
  close(output[1]);
  std::string line;
  char c = 0;
  // Blocks until the first full line, which also makes the test wait for the program to start.
  while (read(output[0], &c, 1) == 1 && c != '\n') {
    line += c;
  }
  close(output[0]);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(line, match, std::regex("http://127\\.0\\.0\\.1:([0-9]+)")))
      << line;
  const int port = std::stoi(match[1].str());
  EXPECT_GT(port, 0);

  // Reads the credentials from the demo file itself, so the test follows changes to it.
  std::ifstream file(SANDBOX_DEMO_SELLERS);
  const auto demo = json::parse(file);
  httplib::Client http("127.0.0.1", port);
  auto login = http.Post("/panzhi/openapi/v2/auth/login",
                         "username=" + demo.at("panzhi").at("account").get<std::string>() +
                             "&password=" + demo.at("panzhi").at("password").get<std::string>(),
                         "application/x-www-form-urlencoded");
  ASSERT_TRUE(login);
  const auto token = json::parse(login->body).at("result").at("token").get<std::string>();
  auto list = http.Get("/panzhi/openapi/v2/products", {{"X-Pz-Token", token}});
  ASSERT_TRUE(list);
  // The demo seller on this platform starts with two products.
  EXPECT_EQ(json::parse(list->body).at("result").at("total"), 2);
  // The catalogue seller is a merchant without products.
  const auto& catalogue = demo.at("catalogue").at("pangxie");
  auto catalogueLogin = http.Post(
      "/pangxie/api/seller/login",
      json{{"account", catalogue.at("account")}, {"password", catalogue.at("password")}}.dump(),
      "application/json");
  ASSERT_TRUE(catalogueLogin);
  const auto cookie = catalogueLogin->get_header_value("Set-Cookie");
  auto games = http.Get("/pangxie/api/catalog/games?pageSize=100",
                        {{"Cookie", cookie.substr(0, cookie.find(';'))}});
  ASSERT_TRUE(games);
  // An opened first game marks the account as a merchant, since a personal seller has none opened.
  EXPECT_EQ(json::parse(games->body).at("data").at("list")[0].at("opened"), true) << games->body;
  auto controlApi = http.Get("/_control/faults");
  ASSERT_TRUE(controlApi);
  // The program was started without asking for the control API, so its routes must be absent.
  EXPECT_EQ(controlApi->status, 404);

  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  // WIFEXITED is false when a signal kills the process, so this demands that the program handles
  // SIGTERM and ends normally with status 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::filesystem::remove(data);
  // Write-ahead logging keeps these two companion files beside the database; they may remain after
  // the program ends.
  std::filesystem::remove(data.string() + "-wal");
  std::filesystem::remove(data.string() + "-shm");
}

}  // namespace
