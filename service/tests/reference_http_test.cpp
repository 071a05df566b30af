// The reference lists `/{kind}` against the assembled service: rights per kind and workspace,
// the shared catalogue, tenant isolation, employees as sign-in users and soft-deleted
// dictionary items.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "app/application.h"
#include "common/base64url.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "reference/codes.h"
#include "reference/game_rules.h"
#include "store/membership_store.h"
#include "store/platform_settings_store.h"
#include "tenants/tenant_setup.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/demo_service.h"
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

constexpr const char* kPassword = testing::kSeedPassword;
constexpr const char* kApi = "/api/v1";

// Starts the service for each test with the same small cast: tenant A with an administrator and a
// sales employee, tenant B with an administrator, and a platform operator holding the two
// catalogue keys. The tests compare what these four may see and do through the same routes.
class LookupsHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    app_ = std::make_unique<Application>(settings_, log_.log());
    // The port exists only after bind; the browsers created by the tests connect to it.
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
    tenantA_ = tenant("甲商行");
    tenantB_ = tenant("乙商行");
    // The sales employee of the next line is the counterpart to this administrator: same tenant,
    // but with only the rights of a role. Tests use the pair to separate missing rights from a
    // foreign tenant.
    member(tenantA_, user("admin.a"), true);
    member(tenantA_, user("sales.a"), false, {"sales"});
    member(tenantB_, user("admin.b"), true);
    // The operator belongs to no tenant, which is why the tenant kinds are refused to it while the
    // shared catalogue can be written.
    testing::seedPlatformOperator(*app_, "catalog.op",
                                  {"platform.catalog.view", "platform.catalog.manage"}, "目录运营");
  }

  std::string tenant(const std::string& name) { return seedTenant(*app_, name); }

  std::string user(const std::string& username) { return seedUser(*app_, username); }

  void member(const std::string& tenantId, const std::string& userId, bool isAdmin,
              std::vector<std::string> roles = {}) {
    seedMember(*app_, tenantId, userId, isAdmin, std::move(roles));
  }

  // Sets the lock directly in the platform settings. The running service obeys it at the next
  // request, so a test can switch it on and off without a restart.
  void lockCatalogue(bool locked) {
    auto connection = app_->database().connect();
    store::PlatformSettingsStore(*connection)
        .set(store::PlatformSettingsStore::kCatalogLocked, locked, testing::appNow(*app_));
  }

  Browser signedIn(const std::string& username) {
    return testing::signedInBrowser(port_, username, kPassword);
  }

  static json bodyOf(const httplib::Result& result, int status = 200) {
    return testing::answerBody(result, status);
  }

  // An empty code or message means that it is not compared, so a test can check the status alone.
  // The body is parsed without exceptions, and its fields are read only when there is something to
  // compare.
  static void expectStatus(const httplib::Result& result, int status, const std::string& code = "",
                           const std::string& message = "") {
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, status) << result->body;
    const auto body = json::parse(result->body, nullptr, false);
    if (!code.empty()) {
      EXPECT_EQ(body.value("code", ""), code) << result->body;
    }
    if (!message.empty()) {
      EXPECT_EQ(body.value("message", ""), message) << result->body;
    }
  }

  static std::string path(const std::string& tail) { return kApi + tail; }

  // Members are destroyed in reverse order, so serving stops first, then the application goes, and
  // only then the settings, log and directory it was built with.
  testing::TempDir dir_;
  testing::CapturedLog log_;
  Settings settings_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<Application>> serving_;
  std::string tenantA_;
  std::string tenantB_;
};

TEST_F(LookupsHttpTest, UnknownKindsHaveNoRoute) {
  auto admin = signedIn("admin.a");
  // The user is signed in, so the 404 is about the route itself and not about a missing session.
  for (const char* unknown : {"/widgets", "/widgets/1", "/users-and-more"}) {
    SCOPED_TRACE(unknown);
    expectStatus(admin.get(path(unknown)), 404, "NOT_FOUND", "接口不存在");
  }
  // A kind that does exist answers 401 without a session.
  expectStatus(Browser(port_).get(path("/games")), 401);
}

TEST_F(LookupsHttpTest, CatalogueIsWrittenFromThePlatformAndReadEverywhere) {
  auto operatorUser = signedIn("catalog.op");
  auto admin = signedIn("admin.a");
  // No code is given, so the service derives one from the name: the pinyin initials of the five
  // characters give SJZXD.
  const json newGame = {{"name", "三角洲行动"}, {"vendor", "腾讯"}, {"enabled", true}};

  // The same body is sent by both users, so the refusal comes from the administrator's rights and
  // not from the content.
  expectStatus(admin.post(path("/games"), newGame), 403, "FORBIDDEN");
  auto game = bodyOf(operatorUser.post(path("/games"), newGame), 201);
  EXPECT_EQ(game["code"], "SJZXD");
  const std::string gameId = game["id"];

  // Without a parentId the entry becomes a region, the upper of the two levels, and its parentId
  // reads back as an empty text.
  auto region = bodyOf(
      operatorUser.post(path("/game-servers"), {{"name", "QQ登录"}, {"gameId", gameId}}), 201);
  EXPECT_EQ(region["code"], "QQDL");
  EXPECT_EQ(region["parentId"], "");
  EXPECT_TRUE(region["selectable"]);
  const json server = {{"name", "一区"}, {"gameId", gameId}, {"parentId", region["id"]}};
  // The returned body is not needed; bodyOf is called for its check of the status 201.
  bodyOf(operatorUser.post(path("/game-servers"), server), 201);
  // Two levels only: a server cannot hold servers.
  const auto child =
      bodyOf(admin.get(path("/game-servers?parentId=") + region["id"].get<std::string>()));
  // Must hold before the next step, which takes the id of the first item as the parent of the
  // entry to be refused.
  ASSERT_EQ(child["total"], 1);
  expectStatus(operatorUser.post(
                   path("/game-servers"),
                   {{"name", "二级"}, {"gameId", gameId}, {"parentId", child["items"][0]["id"]}}),
               400, "VALIDATION_ERROR", "所属大区无效");

  // A tenant reads the shared catalogue (its employees too, through account.view).
  auto sales = signedIn("sales.a");
  const auto games = bodyOf(sales.get(path("/games")));
  ASSERT_EQ(games["total"], 1);
  EXPECT_EQ(games["items"][0]["name"], "三角洲行动");
  // The region and its one server; the refused third level was not stored.
  EXPECT_EQ(bodyOf(sales.get(path("/game-servers")))["total"], 2);
  // Reading the catalogue gives a tenant no right to change it, not even to its administrator, and
  // this holds for games and servers alike.
  expectStatus(admin.patch(path("/games/") + gameId, {{"enabled", false}}), 403);
  expectStatus(admin.del(path("/game-servers/") + region["id"].get<std::string>()), 403);

  // Account types: the server screen's change; codes derived, duplicates refused.
  auto typed = bodyOf(operatorUser.patch(
      path("/games/") + gameId,
      {{"accountTypes",
        {{{"name", "安卓QQ"}, {"code", ""}}, {{"name", "苹果微信"}, {"code", "IOSWX"}}}}}));
  // The empty code was filled from the name: 安卓 gives AZ, and the Latin letters QQ are kept.
  EXPECT_EQ(typed["accountTypes"][0]["code"], "AZQQ");
  // The sort order is the position in the submitted list, counted from 0, so the second type gets
  // 1.
  EXPECT_EQ(typed["accountTypes"][1]["sortOrder"], 1);
  // The second name differs only by the spaces around it, so names are trimmed before they are
  // compared.
  expectStatus(
      operatorUser.patch(path("/games/") + gameId,
                         {{"accountTypes", {{{"name", "安卓QQ"}}, {{"name", " 安卓QQ "}}}}}),
      400, "VALIDATION_ERROR", "账号类型名称不能重复");

  // The lock stands above the rights: the operator still holds the manage key and is refused all
  // the same. The identical request succeeds once the lock is lifted.
  lockCatalogue(true);
  expectStatus(operatorUser.patch(path("/games/") + gameId, {{"name", "改名"}}), 403, "FORBIDDEN");
  lockCatalogue(false);
  EXPECT_EQ(bodyOf(operatorUser.patch(path("/games/") + gameId, {{"name", "改名"}}))["name"],
            "改名");

  const auto values = bodyOf(admin.get(path("/game-servers/platform-values?gameId=") + gameId));
  EXPECT_TRUE(values["items"].is_array());
  // The list of platform values belongs to one game, so a request without gameId is refused
  // instead of answered with everything.
  expectStatus(admin.get(path("/game-servers/platform-values")), 400);
  // Deleting the game takes its region and server along, which is why the total read next falls
  // from 2 to 0.
  EXPECT_EQ(operatorUser.del(path("/games/") + gameId)->status, 204);
  EXPECT_EQ(bodyOf(admin.get(path("/game-servers")))["total"], 0);
}

TEST_F(LookupsHttpTest, TenantKindsNeedTheirKeysAndStayInTheirTenant) {
  auto admin = signedIn("admin.a");
  auto sales = signedIn("sales.a");
  auto other = signedIn("admin.b");
  auto operatorUser = signedIn("catalog.op");

  const auto sellers = bodyOf(admin.post(path("/departments"), {{"name", "销售部"}}), 201);
  const std::string sellersId = sellers["id"];
  // Puts a team below the sales department, so that moving sales under the team would close a
  // circle: sales, team, sales.
  const auto team =
      bodyOf(admin.post(path("/departments"), {{"name", "一组"}, {"parentId", sellersId}}), 201);
  // A department cannot move below itself.
  expectStatus(admin.patch(path("/departments/") + sellersId, {{"parentId", team["id"]}}), 400,
               "VALIDATION_ERROR", "上级部门不能是本部门或其下级部门");

  // Reads and writes refused without the key; tenant kinds refused on the platform.
  expectStatus(sales.get(path("/departments")), 403, "FORBIDDEN");
  // The \"sales\" role lacks the keys for departments, and below also for writing dictionary items
  // and employees; the user is in the right tenant, so the answer is 403 and not 404.
  expectStatus(sales.post(path("/departments"), {{"name", "新部门"}}), 403, "FORBIDDEN");
  expectStatus(
      sales.post(path("/dictionary-items"), {{"id", "x"}, {"label", "X"}, {"type", "account_tag"}}),
      403);
  expectStatus(sales.post(path("/employees"), {{"displayName", "某人"}}), 403);
  expectStatus(operatorUser.get(path("/departments")), 403);

  // Another tenant sees none of it, and its ids are unknown here.
  EXPECT_EQ(bodyOf(other.get(path("/departments")))["total"], 0);
  // Another tenant's id is answered like one that does not exist. A 403 here would reveal that the
  // department is there.
  expectStatus(other.get(path("/departments/") + sellersId), 404, "NOT_FOUND");
  expectStatus(other.patch(path("/departments/") + sellersId, {{"name", "夺走"}}), 404);
  expectStatus(other.del(path("/departments/") + sellersId), 404);
  // Read again by its owner, to show that the rename and the deletion tried from tenant B had no
  // effect.
  EXPECT_EQ(bodyOf(admin.get(path("/departments/") + sellersId))["name"], "销售部");
  // A parent from another tenant is an invalid field of the new department, hence 400 and not 404.
  expectStatus(other.post(path("/departments"), {{"name", "借用"}, {"parentId", sellersId}}), 400);
}

TEST_F(LookupsHttpTest, EmployeesAreSignInUsersOfTheTenant) {
  auto admin = signedIn("admin.a");
  const auto department = bodyOf(admin.post(path("/departments"), {{"name", "仓库"}}), 201);
  // The body starts with a password of 5 bytes, below the minimum of 8, and is reused below with
  // one field changed at a time, so each answer can be traced to that field.
  json employee = {{"displayName", "李四"},  {"username", "li.si"},
                   {"password", "short"},    {"departmentId", department["id"]},
                   {"roles", {"warehouse"}}, {"enabled", true}};
  expectStatus(admin.post(path("/employees"), employee), 400, "VALIDATION_ERROR",
               "密码需为 8–72 字节");
  employee["password"] = "li-si-pass";
  const auto created = bodyOf(admin.post(path("/employees"), employee), 201);
  EXPECT_EQ(created["name"], "李四");
  // Neither the password nor its hash may appear in an answer, not even in the one to the request
  // that set it.
  EXPECT_FALSE(created.contains("password"));
  EXPECT_FALSE(created.contains("passwordHash"));
  // The same body again, now that the name is in use by the employee just created.
  expectStatus(admin.post(path("/employees"), employee), 409, "USERNAME_TAKEN");
  employee["username"] = "admin.b";  // names are unique across tenants
  expectStatus(admin.post(path("/employees"), employee), 409, "USERNAME_TAKEN");

  const auto list = bodyOf(admin.get(path("/employees")));
  ASSERT_EQ(list["total"], 2);  // sales.a and li.si; not the administrator
  Browser li(port_);
  // The new employee can sign in at once with the password the administrator chose, and the
  // session belongs to the administrator's tenant.
  ASSERT_EQ(li.login("li.si", "li-si-pass")->status, 200);
  EXPECT_EQ(bodyOf(li.get(path("/auth/me")))["tenantId"], tenantA_);

  // An empty new password keeps the old one; a new one ends the old sessions.
  const std::string id = created["id"];
  // Sends the employee's own username along, which must not count as taken by somebody else.
  const auto renamed =
      bodyOf(admin.patch(path("/employees/") + id,
                         {{"password", ""}, {"username", "li.si"}, {"displayName", "李四四"}}));
  EXPECT_EQ(renamed["displayName"], "李四四");
  // The rename with an empty password left the old session alive; only the real change of password
  // below ends it.
  EXPECT_EQ(bodyOf(li.get(path("/auth/me")))["username"], "li.si");
  ASSERT_EQ(Browser(port_).login("li.si", "li-si-pass")->status, 200);
  bodyOf(admin.patch(path("/employees/") + id, {{"password", "new-pass-99"}}));
  expectStatus(li.get(path("/auth/me")), 401);
  EXPECT_EQ(Browser(port_).login("li.si", "new-pass-99")->status, 200);
  // The interface seals the password; both forms are taken.
  bodyOf(admin.patchSealed(path("/employees/") + id, {{"password", "sealed-pass-7"}}));
  // The sealed password is opened before it is stored, so the plain text signs in.
  EXPECT_EQ(Browser(port_).login("li.si", "sealed-pass-7")->status, 200);

  auto other = signedIn("admin.b");
  expectStatus(other.patch(path("/employees/") + id, {{"enabled", false}}), 404);
}

TEST_F(LookupsHttpTest, DeletedDictionaryItemsStayReadable) {
  auto admin = signedIn("admin.a");
  // The labels are chosen in pairs for the search below: \"100%满意\" and \"100元\" differ where a
  // percent sign would act as a wildcard, \"a_b\" and \"axb\" where an underscore would.
  for (const auto& [id, label] : std::vector<std::pair<std::string, std::string>>{
           {"full", "100%满意"}, {"cash", "100元"}, {"ab", "a_b"}, {"axb", "axb"}}) {
    bodyOf(admin.post(path("/dictionary-items"),
                      {{"id", id}, {"label", label}, {"type", "account_tag"}}),
           201);
  }
  // A fifth item of another type, so that filtering by type and listing everything give different
  // totals.
  bodyOf(admin.post(path("/dictionary-items"),
                    {{"id", "xianyu"}, {"label", "闲鱼"}, {"type", "recovery_channel"}}),
         201);
  expectStatus(admin.post(path("/dictionary-items"),
                          {{"id", "cash"}, {"label", "重复"}, {"type", "account_tag"}}),
               409);
  // The id is used as a part of the path, as in /dictionary-items/cash, where a slash would split
  // it.
  expectStatus(admin.post(path("/dictionary-items"),
                          {{"id", "bad/id"}, {"label", "坏"}, {"type", "account_tag"}}),
               400);
  expectStatus(
      admin.post(path("/dictionary-items"), {{"id", "t"}, {"label", "类型"}, {"type", "unknown"}}),
      400);

  // Wildcards in the keyword match themselves only.
  const auto percent = bodyOf(admin.get(path("/dictionary-items?keyword=100%25")));
  // %25 is the encoded percent sign, so the keyword is \"100%\". Taken as a wildcard it would also
  // find \"100元\" and give 2.
  ASSERT_EQ(percent["total"], 1);
  EXPECT_EQ(percent["items"][0]["id"], "full");
  // The parameter q searches like keyword does. With the underscore as a wildcard, \"axb\" would
  // be found too.
  const auto underscore = bodyOf(admin.get(path("/dictionary-items?q=a_b")));
  ASSERT_EQ(underscore["total"], 1);
  EXPECT_EQ(underscore["items"][0]["id"], "ab");

  // Deletion only marks the item: it leaves the ordinary lists but can still be read by its id, so
  // records that refer to it can show its label.
  EXPECT_EQ(admin.del(path("/dictionary-items/cash"))->status, 204);
  const auto tags =
      bodyOf(admin.get(path("/dictionary-items?type=account_tag&page=1&pageSize=20")));
  // Four tags were created and one is deleted, which leaves three.
  EXPECT_EQ(tags["total"], 3);
  const auto all =
      bodyOf(admin.get(path("/dictionary-items?page=1&pageSize=100&includeDeleted=true")));
  // includeDeleted brings the deleted tag back into the list: four tags and one recovery channel.
  EXPECT_EQ(all["total"], 5);
  const auto deleted = bodyOf(admin.get(path("/dictionary-items/cash")));
  EXPECT_EQ(deleted["label"], "100元");
  EXPECT_FALSE(deleted["enabled"]);
  EXPECT_TRUE(deleted["deleted"]);
  // A deleted item can be read but not changed; for writing it counts as unknown.
  expectStatus(admin.patch(path("/dictionary-items/cash"), {{"label", "复活"}}), 404);
  // The id is fixed at creation, because other records may hold it.
  expectStatus(admin.patch(path("/dictionary-items/full"), {{"id", "other"}}), 400,
               "VALIDATION_ERROR", "标识创建后不可修改");

  // Paging: bounds refused, a page past the end is empty with the true total.
  expectStatus(admin.get(path("/dictionary-items?pageSize=501")), 400, "VALIDATION_ERROR");
  // Sorting is limited to permitted fields, so a column name that is not one of them is refused
  // instead of reaching the query.
  expectStatus(admin.get(path("/dictionary-items?sortBy=tenant_id")), 400, "VALIDATION_ERROR");
  // Page 9 with 2 per page would begin after 16 items, but only 4 are left.
  const auto past = bodyOf(admin.get(path("/dictionary-items?page=9&pageSize=2&sortBy=label")));
  EXPECT_EQ(past["total"], 4);
  EXPECT_TRUE(past["items"].empty());

  // Employees read the items (for names) but do not change them; other tenants never see them.
  auto sales = signedIn("sales.a");
  EXPECT_EQ(bodyOf(sales.get(path("/dictionary-items")))["total"], 4);
  expectStatus(sales.del(path("/dictionary-items/full")), 403);
  auto other = signedIn("admin.b");
  // The item exists, but in tenant A, so to tenant B it is unknown.
  expectStatus(other.get(path("/dictionary-items/full")), 404);
}

TEST(DemoLookupsTest, DemoTenantHasItsListsFilled) {
  // The demo data is filled in by the service itself, so these totals change whenever the demo
  // content does.
  testing::DemoService service(kPassword);
  ASSERT_EQ(service.browser().login("demo", kPassword)->status, 200);
  const auto get = [&](const std::string& tail) { return service.get(kApi + tail); };
  EXPECT_EQ(get("/games")["total"], 3);
  EXPECT_EQ(get("/game-servers")["total"], 7);
  EXPECT_EQ(get("/departments")["total"], 4);
  EXPECT_EQ(get("/dictionary-items?type=recovery_channel")["total"], 3);
  const auto employees = get("/employees");
  ASSERT_EQ(employees["total"], 4);
  // Every demo employee must have a department and exactly one role; dump() puts the whole record
  // into the message when one does not.
  for (const auto& employee : employees["items"]) {
    EXPECT_FALSE(employee["departmentId"].get<std::string>().empty()) << employee.dump();
    EXPECT_EQ(employee["roles"].size(), 1u);
  }
  // The id is looked up by name, since ids are not known to the test in advance.
  const std::string kingId = get("/games?keyword=王者")["items"][0]["id"];
  const auto values = get("/game-servers/platform-values?gameId=" + kingId)["items"];
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0]["platform"], "pangxie");
  // Account types are grouped by their code, and each code holds a list of values, as used on that
  // platform.
  EXPECT_EQ(values[0]["accountTypes"]["AZQQ"][0]["value"], "安卓QQ");
  EXPECT_EQ(values[0]["servers"].size(), 3u);
}

TEST(CatalogueCodesTest, NamesGiveUpperCaseInitials) {
  EXPECT_EQ(reference::codeFromName("三角洲行动", 32), "SJZXD");
  EXPECT_EQ(reference::codeFromName("QQ登录", 32), "QQDL");
  // Chinese characters give their pinyin initials, Latin letters are kept in upper case, and the
  // space and the exclamation mark are dropped: YS and GENSHIN.
  EXPECT_EQ(reference::codeFromName("原神 genshin!", 32), "YSGENSHIN");
  // A name without letters or characters to take initials from gives an empty code; freeCode then
  // falls back, as shown below.
  EXPECT_EQ(reference::codeFromName("——", 32), "");
  // The second argument is the maximum length: WZRY is cut to WZR.
  EXPECT_EQ(reference::codeFromName("王者荣耀", 3), "WZR");
  const auto taken = [](const std::string& code) { return code == "AB" || code == "AB2"; };
  // The number appended starts at 2. AB is taken, AB2 is taken, so AB3 is the first free one.
  EXPECT_EQ(reference::freeCode("AB", "X", 16, taken), "AB3");
  // With nothing to build on, the second argument serves as the code.
  EXPECT_EQ(reference::freeCode("", "X", 16, taken), "X");
}

TEST(CatalogueCodesTest, PicturesAreCheckedByTheirBytesTypeSizeAndSides) {
  using reference::checkedPicture;
  using reference::coverRule;
  using reference::iconRule;
  const std::string onePixel =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR42mNoAAAAggCB2kUIOwAAAABJRU5ErkJggg="
      "=";
  const std::string png = "data:image/png;base64," + onePixel;
  // An accepted picture is returned exactly as it came in, not written anew.
  EXPECT_EQ(checkedPicture(png, iconRule(), ""), png);
  // An empty text removes the picture, whatever is stored at the moment.
  EXPECT_EQ(checkedPicture("", iconRule(), "data:image/png;base64,xyz"), "");
  // The stored picture (a platform's icon address) may come back unchanged, no other address.
  EXPECT_EQ(
      checkedPicture("https://cdn.example.com/a.png", iconRule(), "https://cdn.example.com/a.png"),
      "https://cdn.example.com/a.png");
  // Turns the outcome into a text: the message of the ApiError, or \"accepted\" when nothing is
  // thrown. The stored picture is passed as empty, so an address cannot get through by being
  // unchanged.
  const auto refused = [](const std::string& picture, const reference::PictureRule& rule) {
    try {
      checkedPicture(picture, rule, "");
    } catch (const http::ApiError& error) {
      return error.message();
    }
    return std::string("accepted");
  };
  const std::string webp =
      "data:image/webp;base64,UklGRiIAAABXRUJQVlA4IBYAAAAwAQCdASoBAAEADsD+JaQAA3AAAAAA";
  // The cover rule takes WebP, the icon rule does not; the same picture stands first among the
  // refusals below.
  EXPECT_EQ(checkedPicture(webp, coverRule(), ""), webp);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {webp, "请选择2MiB以内的PNG或JPEG图片"},
      {"https://cdn.example.com/a.png", "请选择2MiB以内的PNG或JPEG图片"},
      {"javascript:alert(1)", "请选择2MiB以内的PNG或JPEG图片"},
      {"data:image/svg+xml;base64,PHN2Zy8+", "请选择2MiB以内的PNG或JPEG图片"},
      {"data:text/html;base64,PHNjcmlwdD48L3NjcmlwdD4=", "请选择2MiB以内的PNG或JPEG图片"},
      // Named PNG, but not a PNG inside.
      {"data:image/png;base64,PHN2Zy8+PHN2Zy8+", "请选择2MiB以内的PNG或JPEG图片"},
      {"data:image/"
       "png;base64,iVBORw0KGgoAAAANSUhEUgAAEAEAAAABCAAAAACUiF+eAAAAG0lEQVR42u3BAQkAAAACoKY3vR+"
       "hpgAAAMC/AdFjAPlEUK2NAAAAAElFTkSuQmCC",
       "图片宽高不能超过4096像素"},
  };
  // Only the first 40 characters of the picture go into the failure message, to keep it readable.
  for (const auto& [picture, message] : cases) {
    EXPECT_EQ(refused(picture, iconRule()), message) << picture.substr(0, 40);
  }
  // 2 MiB exactly fits; one byte more does not (a PNG keeps whatever follows its header).
  std::string bytes = *base64Decode(onePixel);
  // 2 × 1024 × 1024 is 2097152. The picture is padded with zero bytes up to exactly that size.
  bytes.resize(2097152, '\0');
  // The limit applies to the decoded bytes. As base64 this picture is 2796204 characters long, and
  // it is still accepted.
  EXPECT_EQ(refused("data:image/png;base64," + base64Encode(bytes), iconRule()), "accepted");
  bytes.push_back('\0');
  EXPECT_EQ(refused("data:image/png;base64," + base64Encode(bytes), iconRule()),
            "请选择2MiB以内的PNG或JPEG图片");
}

}  // namespace
}  // namespace lx
