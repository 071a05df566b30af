// The operator's catalogue over HTTP against the sandbox platform: sync accounts signed in by the
// service, the 螃蟹 catalogue synced and a game enabled with its 盼之 link, publishing-page
// snapshots whose changes (made on the sandbox) are applied into the game or ignored, a sync
// that waits for an offline login machine, and the catalogue's write rules (workspace, pictures,
// servers that accounts stand on).
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "app/application.h"
#include "common/ids.h"
#include "game_accounts/account.h"
#include "store/catalog_store.h"
#include "store/game_account_store.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/sandbox_process.h"
#include "tests/seeding.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using namespace std::chrono;
using nlohmann::json;
using testing::Browser;

// Runs the whole application on a local port, with a sandbox process standing in for both
// platforms. Tests act through a Browser as a signed-in user, change the platform's side through
// the sandbox's control paths, and poll for the results of background work.
class CatalogueHttpTest : public ::testing::Test {
 protected:
  // Called by each test instead of SetUp, because relayThroughAgent has to be in the settings
  // before the application is built from them.
  void start(bool relayThroughAgent = false) {
    settings_ = testing::applicationSettings(dir_);
    // Points both channels at the sandbox, so syncs and logins reach it and not the real
    // platforms.
    settings_.platformUrls = {{"pangxie", sandbox_.baseUrl("pangxie")},
                              {"panzhi", sandbox_.baseUrl("panzhi")}};
    settings_.relayThroughAgent = relayThroughAgent;
    app_ = std::make_unique<Application>(settings_, log_.log(), systemClock());
    // Binding comes before serving, so the port is known by the time a browser needs it.
    port_ = app_->bind();
    serving_ = std::make_unique<testing::Serving<Application>>(*app_);
    testing::seedPlatformOperator(
        *app_, "op",
        {"platform.catalog.view", "platform.catalog.manage", "platform.attributes.view",
         "platform.channels.view", "platform.channels.manage", "platform.agent"});
    // The tenant and its member are for the write rules: the member's write is refused, and the
    // account that blocks deletions is stored under this tenant.
    tenant_ = testing::seedTenant(*app_, "甲商行");
    testing::seedMember(*app_, tenant_, testing::seedUser(*app_, "admin.a"), true);
  }

  // Signs in anew on each call, so every returned browser has its own cookies.
  Browser op() { return testing::signedInBrowser(port_, "op", testing::kSeedPassword); }

  // Reads the same seller file from the repository for signing in and for the checks that the
  // credentials do not leak, so both use the same values.
  static json catalogueSeller(const std::string& platform) {
    std::ifstream file(std::filesystem::path(LX_REPO_DIR) / "sandbox/demo-sellers.json");
    return json::parse(file).at("catalogue").at(platform);
  }

  // Reads up to 300 times with a pause of 100 ms, so it waits about 30 seconds plus the time of
  // the reads. A timeout is recorded as a failure but does not stop the test: the last value read
  // is returned and the caller's checks run on it.
  json waitFor(const std::function<json()>& read, const std::function<bool(const json&)>& done) {
    json last;
    for (int i = 0; i < 300; ++i) {
      last = read();
      if (done(last)) return last;
      std::this_thread::sleep_for(milliseconds(100));
    }
    ADD_FAILURE() << "never reached: " << last.dump().substr(0, 2000);
    return last;
  }

  // Both sync accounts set with the sandbox's catalogue sellers and signed in by the service.
  void signInSyncAccounts(Browser& browser) {
    for (const auto* platform : {"pangxie", "panzhi"}) {
      const auto seller = catalogueSeller(platform);
      const auto created = testing::answerBody(
          browser.post("/api/v1/saas/sync-accounts", {{"channelCode", platform},
                                                      {"accountType", "merchant"},
                                                      {"notes", "目录同步"},
                                                      {"loginAccount", seller.at("account")},
                                                      {"password", seller.at("password")}}),
          201);
      EXPECT_EQ(created.value("connectionStatus", ""), "connecting");
      EXPECT_TRUE(created.value("credentialBound", false));
      // The whole answer is searched as text, so the password or the full account name would be
      // found under any field name.
      const auto text = created.dump();
      EXPECT_EQ(text.find(seller.at("password").get<std::string>()), std::string::npos);
      EXPECT_EQ(text.find(seller.at("account").get<std::string>()), std::string::npos);
    }
    // Creation answers while the login is still running, so the list is polled until both accounts
    // are verified. The size check matters too: an empty list would get through the loop without a
    // single unverified account.
    waitFor([&] { return testing::answerBody(browser.get("/api/v1/saas/sync-accounts")); },
            [](const json& list) {
              for (const auto& account : list.at("items")) {
                if (account.value("connectionStatus", "") != "verified") return false;
              }
              return list.at("items").size() == 2;
            });
  }

  // The query is appended as it is, so it has to bring its own question mark.
  json platformGames(Browser& browser, const std::string& query = "") {
    return testing::answerBody(browser.get("/api/v1/saas/platform-games" + query));
  }

  // The POST only starts the sync; its result is read from the overview once syncing turns false.
  // The default of true keeps the wait going if the field is absent.
  json syncedConfigs(Browser& browser) {
    testing::answerBody(browser.post("/api/v1/saas/game-configs/actions/sync", json::object()));
    return waitFor([&] { return testing::answerBody(browser.get("/api/v1/saas/game-configs")); },
                   [](const json& overview) { return !overview.value("syncing", true); });
  }

  // Order matters here: the sandbox is built from the directory's path, so dir_ comes first, and
  // serving_ comes after app_ so that it is destroyed while the application it refers to still
  // exists.
  testing::TempDir dir_;
  testing::CapturedLog log_;
  testing::SandboxProcess sandbox_{dir_.path()};
  Settings settings_;
  std::unique_ptr<Application> app_;
  std::unique_ptr<testing::Serving<Application>> serving_;
  int port_ = 0;
  std::string tenant_;
};

// Follows one game through its whole course, and each stage builds on the one before: sign in,
// sync the catalogue, enable the game, take a baseline snapshot, change the platform's page, then
// apply or ignore what was found.
TEST_F(CatalogueHttpTest, TheCatalogueIsSyncedEnabledAndItsConfigChangesReviewed) {
  start();
  auto browser = op();
  signInSyncAccounts(browser);
  // The service logged in with this password just before, so the captured log covers that login.
  EXPECT_EQ(log_.text().find(catalogueSeller("pangxie").at("password").get<std::string>()),
            std::string::npos);

  // The whole 螃蟹 catalogue, paged by the service; the 盼之 catalogue for the links.
  const auto started =
      testing::answerBody(browser.post("/api/v1/saas/platform-games/actions/sync", json::object()));
  // The defaults here and below are the opposite of what is expected, so a missing field fails the
  // check instead of passing it.
  EXPECT_TRUE(started.value("syncing", false));
  EXPECT_FALSE(started.value("queued", true));
  const auto synced = waitFor([&] { return platformGames(browser); },
                              [](const json& page) { return !page.value("syncing", true); });
  // The total counts all games while items holds only the first page, 20 of the 30 when no page
  // size is given.
  EXPECT_EQ(synced.value("total", 0), 30);
  EXPECT_EQ(synced.at("items").size(), 20u);
  EXPECT_EQ(synced.at("sync").at("pangxie").value("count", 0), 30);
  EXPECT_EQ(synced.at("sync").at("pangxie").value("opened", 0), 15);
  EXPECT_EQ(synced.at("sync").at("pangxie").value("error", "x"), "");
  EXPECT_EQ(platformGames(browser, "?opened=1&pageSize=100").value("total", 0), 15);
  // A page size of 100 brings all 30 games in one answer. A null batchImport is counted as
  // unknown, which is different from false; each true comparison adds 1.
  const auto unknownBatch = platformGames(browser, "?pageSize=100");
  int unknown = 0;
  for (const auto& game : unknownBatch.at("items")) unknown += game.at("batchImport").is_null();
  EXPECT_EQ(unknown, 4);

  // Filtering by disabled shows that the sync alone enables nothing; the game changes state only
  // through the enable action below.
  const auto found = platformGames(browser, "?keyword=wzry&status=disabled");
  ASSERT_EQ(found.value("total", 0), 1) << found.dump();
  const auto wzry = found.at("items").at(0);
  EXPECT_EQ(wzry.value("platformGameId", ""), "wzry");
  // Suggests games of the other platform to link with. The first suggestion has to be an exact
  // match, and its id is the one used for enabling.
  const auto matches = testing::answerBody(
      browser.get("/api/v1/saas/platform-games/" + wzry.value("id", "") + "/panzhi-matches"));
  EXPECT_TRUE(matches.value("ready", false));
  ASSERT_FALSE(matches.at("items").empty());
  EXPECT_TRUE(matches.at("items").at(0).value("exact", false));
  const auto panzhiId = matches.at("items").at(0).value("id", "");

  // Enabling: the 盼之 id is digits only; the game is made with the platform's name and icon.
  const auto enable = "/api/v1/saas/platform-games/" + wzry.value("id", "") + "/actions/enable";
  EXPECT_EQ(testing::answerBody(browser.post(enable, {{"panzhiGameId", "12a"}}), 400)
                .value("message", ""),
            "盼之游戏 ID 只能是数字");
  // The same path succeeds after the refused id above, so the failed attempt did not block the
  // game from being enabled.
  const auto enabled = testing::answerBody(browser.post(enable, {{"panzhiGameId", panzhiId}}));
  EXPECT_EQ(enabled.value("status", ""), "enabled");
  EXPECT_EQ(enabled.value("gameName", ""), "王者荣耀");
  EXPECT_EQ(enabled.value("panzhiGameName", ""), "王者荣耀");
  const auto gameId = enabled.value("gameId", "");
  // Reads the new game through the ordinary games path, to show that enabling made a real game and
  // not just a mark on the catalogue entry. The icon address is a loopback one because the
  // platform is the sandbox.
  const auto game = testing::answerBody(browser.get("/api/v1/games/" + gameId));
  EXPECT_EQ(game.value("status", ""), "enabled");
  EXPECT_TRUE(game.value("iconUrl", "").starts_with("http://127.0.0.1:")) << game.dump();
  // Not ready yet: no account types, so it cannot be marked adapted.
  EXPECT_EQ(testing::answerBody(browser.post("/api/v1/saas/platform-games/" + wzry.value("id", "") +
                                                 "/actions/adapt",
                                             json::object()),
                                409)
                .value("code", ""),
            "CONFLICT");

  // The first snapshot of each platform is the baseline: no changes.
  auto overview = syncedConfigs(browser);
  ASSERT_EQ(overview.at("items").size(), 1u) << overview.dump();
  // A reference into overview, so it must not be read once overview is assigned again after the
  // next sync.
  const auto& platforms = overview.at("items").at(0).at("platforms");
  EXPECT_FALSE(platforms.at("pangxie").at("capturedAt").is_null()) << overview.dump();
  EXPECT_FALSE(platforms.at("panzhi").at("capturedAt").is_null()) << overview.dump();
  EXPECT_GT(platforms.at("pangxie").value("servers", 0), 0);
  // Serves both for reading the state and as the base of the apply and ignore actions below.
  const auto detailPath = "/api/v1/saas/game-configs/" + gameId + "/pangxie";
  EXPECT_TRUE(testing::answerBody(browser.get(detailPath)).at("state").at("changes").empty());

  // The platform changes its publishing page: a new field, a renamed one, a new option of a
  // field the game does not have, a new server and another id of a server the game does not have.
  // Nothing of it is in the game yet, so every change waits for the operator.
  auto config = sandbox_.control("GET", "/_control/catalog/pangxie/games/wzry/config");
  auto& fields = config.at("fields");
  std::string renamedKey;
  std::string optionKey;
  // One pass picks two different fields: the first single-choice field gets a new option, and the
  // first field of another kind is renamed. Later fields match neither branch, so this loop makes
  // exactly two changes.
  for (auto& field : fields) {
    if (field.value("control", "") == "single" && optionKey.empty()) {
      optionKey = field.value("key", "");
      field["options"].push_back("全新选项");
    } else if (renamedKey.empty() && field.value("control", "") != "single") {
      renamedKey = field.value("key", "");
      field["label"] = field.value("label", "") + "（新）";
    }
  }
  ASSERT_FALSE(optionKey.empty());
  // The key given here is also the code under which the game's attribute is looked up after the
  // change is applied.
  fields.push_back({{"key", "guildRank"},
                    {"label", "战队段位"},
                    {"required", false},
                    {"control", "single"},
                    {"options", json::array({"青铜", "白银"})},
                    {"modes", json::array({"发布页"})}});
  // Only the id changes while the label stays, so the service reports a changed id of the same
  // server and not one server removed and another added.
  config.at("servers").at(0)["id"] = "px-changed";
  config.at("servers").push_back(
      {{"id", "px-9001"}, {"label", "新大区 新服"}, {"path", json::array({"新大区", "新服"})}});
  sandbox_.control("PUT", "/_control/catalog/pangxie/games/wzry/config", config);

  overview = syncedConfigs(browser);
  // Five changes: the new option, the renamed field, the new field, the changed server id and the
  // new server.
  EXPECT_EQ(overview.at("items").at(0).at("platforms").at("pangxie").value("pending", 0), 5)
      << overview.dump();
  // Indexes the changes by kind. A later entry replaces an earlier one of the same kind, so this
  // relies on the answer listing older changes first. In this round each kind occurs once, so the
  // map has five entries.
  const auto changesByKind = [&] {
    const auto answer = testing::answerBody(browser.get(detailPath));
    std::map<std::string, json> byKind;
    for (const auto& change : answer.at("state").at("changes")) {
      byKind[change.value("kind", "")] = change;  // the newest of a kind
    }
    return byKind;
  };
  auto byKind = changesByKind();
  ASSERT_EQ(byKind.size(), 5u);
  for (const auto& [kind, change] : byKind)
    EXPECT_EQ(change.value("status", ""), "pending") << kind;
  EXPECT_EQ(byKind["option-added"].value("after", ""), "全新选项");
  EXPECT_EQ(byKind["field-renamed"].value("fieldKey", ""), renamedKey);
  EXPECT_EQ(byKind["server-added"].value("after", ""), "新大区 / 新服");

  // Applied: the field (with its options) and the server join the game; ignored: resolved.
  testing::answerBody(browser.post(
      detailPath + "/actions/apply",
      {{"ids", {byKind["field-added"].value("id", ""), byKind["server-added"].value("id", "")}}}));
  // The answer to the action is the full detail after it, so it shows the outcome of the apply
  // before it as well as of this ignore.
  auto detail = testing::answerBody(browser.post(
      detailPath + "/actions/ignore", {{"ids", {byKind["field-renamed"].value("id", "")}}}));
  std::map<std::string, std::string> statuses;
  for (const auto& change : detail.at("state").at("changes")) {
    statuses[change.value("kind", "")] = change.value("status", "");
  }
  EXPECT_EQ(statuses["field-added"], "applied");
  EXPECT_EQ(statuses["server-added"], "applied");
  EXPECT_EQ(statuses["field-renamed"], "ignored");
  // Goes from the attribute code to its definition's id, then collects the labels of the options
  // with that id. The first part of the pair tells whether the attribute exists; without it the
  // labels stay empty, because the id check keeps options that lack an attributeId from matching
  // an empty id.
  const auto optionsOf = [&](const std::string& code) {
    const auto form =
        testing::answerBody(browser.get("/api/v1/games/" + gameId + "/attribute-form"));
    std::string id;
    for (const auto& definition : form.at("definitions")) {
      if (definition.value("code", "") == code) id = definition.value("id", "");
    }
    std::set<std::string> labels;
    for (const auto& option : form.at("options")) {
      if (!id.empty() && option.value("attributeId", "") == id)
        labels.insert(option.value("label", ""));
    }
    return std::pair(!id.empty(), labels);
  };
  EXPECT_EQ(optionsOf("guildRank"), std::pair(true, std::set<std::string>{"青铜", "白银"}));
  const auto gameServers = testing::answerBody(browser.get("/api/v1/game-servers"));
  // The applied server had a path of two parts, and each part becomes an entry of its own, the
  // region and the server in it, so two are expected.
  int newServers = 0;
  for (const auto& server : gameServers.at("items")) {
    if (server.value("gameId", "") != gameId) continue;
    newServers += server.value("name", "") == "新大区" || server.value("name", "") == "新服";
  }
  EXPECT_EQ(newServers, 2);

  // Now that the game has them, a new option and another server id are taken in at once.
  for (auto& field : config.at("fields")) {
    if (field.value("key", "") == "guildRank") field["options"].push_back("黄金");
  }
  // The last server is the one added as px-9001 and applied above. config still holds the first
  // round's edits, so this round differs from the last snapshot only in the new option and this
  // id.
  config.at("servers").back()["id"] = "px-9002";
  sandbox_.control("PUT", "/_control/catalog/pangxie/games/wzry/config", config);
  overview = syncedConfigs(browser);
  byKind = changesByKind();
  // There are now two changes of this kind: the one of the first round, still pending, and this
  // one, which replaced it in the map because it is listed later.
  EXPECT_EQ(byKind["option-added"].value("status", ""), "auto");
  EXPECT_EQ(byKind["option-added"].value("after", ""), "黄金");
  EXPECT_EQ(byKind["server-id-changed"].value("status", ""), "auto");
  EXPECT_EQ(optionsOf("guildRank").second.count("黄金"), 1u);
  // Checks that the automatic change reached the stored platform values, and not only the list of
  // changes.
  const auto values =
      testing::answerBody(browser.get("/api/v1/game-servers/platform-values?gameId=" + gameId));
  EXPECT_NE(values.dump().find("px-9002"), std::string::npos) << values.dump();
  // The two of the first round still wait: their field and server are not in the game.
  EXPECT_EQ(overview.at("items").at(0).at("platforms").at("pangxie").value("pending", -1), 2);
}

// With relaying on and no login machine connected, the request is accepted but held: the answer
// says queued and not syncing.
TEST_F(CatalogueHttpTest, ASyncWaitsForTheOperatorsOfflineLoginMachine) {
  start(/*relayThroughAgent=*/true);
  auto browser = op();
  const auto answer =
      testing::answerBody(browser.post("/api/v1/saas/platform-games/actions/sync", json::object()));
  EXPECT_TRUE(answer.value("queued", false));
  EXPECT_FALSE(answer.value("syncing", true));
  EXPECT_TRUE(
      testing::answerBody(browser.get("/api/v1/saas/platform-agent")).value("queued", false));
  // Leaves the background work time to run, so the check after it shows that the sync keeps
  // waiting, and not merely that it had not started yet.
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_TRUE(platformGames(browser).value("queued", false));
}

TEST_F(CatalogueHttpTest, CatalogueWritesAreTheOperatorsAndKeepWhatAccountsUse) {
  start();
  // The tenant's own user is signed in but belongs to a tenant workspace, so writing the shared
  // catalogue is refused with 403 and not 401.
  auto tenantAdmin = testing::signedInBrowser(port_, "admin.a", testing::kSeedPassword);
  EXPECT_EQ(testing::answerBody(tenantAdmin.post("/api/v1/games", {{"name", "租户游戏"}}), 403)
                .value("code", ""),
            "FORBIDDEN");
  auto browser = op();
  const std::string png =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR42mNoAAAAggCB2k"
      "UIOwAAAABJRU5ErkJggg==";
  // The second and third entries carry the same payload under different types. The third is
  // refused although its label is the one accepted below, so the content is checked and not just
  // the declared type.
  for (const auto* picture :
       {"data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4=",
        "data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==",
        "data:image/png;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==", "javascript:alert(1)"}) {
    EXPECT_EQ(testing::answerBody(
                  browser.post("/api/v1/games", {{"name", "图标游戏"}, {"iconUrl", picture}}), 400)
                  .value("message", ""),
              "请选择2MiB以内的PNG或JPEG图片")
        << picture;
  }
  const auto game = testing::answerBody(
      browser.post("/api/v1/games", {{"name", "图标游戏"}, {"iconUrl", png}, {"coverUrl", png}}),
      201);
  // The picture comes back exactly as it was sent, as a data URL and not as the address of a
  // stored file.
  EXPECT_EQ(game.value("iconUrl", ""), png);
  const auto gameId = game.value("id", "");
  // Regions and servers share one path: an entry without parentId is a region, and the next one
  // becomes a server by naming it as parent.
  const auto region = testing::answerBody(
      browser.post("/api/v1/game-servers", {{"name", "一区"}, {"gameId", gameId}}), 201);
  const auto server = testing::answerBody(
      browser.post("/api/v1/game-servers",
                   {{"name", "一服"}, {"gameId", gameId}, {"parentId", region.value("id", "")}}),
      201);
  {
    // The account is written straight through the store, since only its links to the game and the
    // server matter here. The block ends the connection's life before the requests that follow.
    auto connection = app_->database().connect();
    store::GameAccountStore accounts(*connection, tenant_);
    game_accounts::GameAccount account;
    account.id = newId();
    account.tenantId = tenant_;
    account.number = accounts.nextNumber();
    account.gameId = gameId;
    account.serverId = server.value("id", "");
    account.createdBy = "seed";
    account.createdAt = account.updatedAt = testing::appNow(*app_);
    accounts.insert(account);
  }
  // The account stands on the server, not on the region, so the region is refused for another
  // reason: it still has a server under it. The messages tell the two cases apart.
  EXPECT_EQ(testing::answerBody(browser.del("/api/v1/game-servers/" + region.value("id", "")), 409)
                .value("message", ""),
            "该大区下还有服务器，请先删除或停用其中的服务器");
  EXPECT_EQ(testing::answerBody(browser.del("/api/v1/game-servers/" + server.value("id", "")), 409)
                .value("message", ""),
            "已有账号使用该区服，不能删除，请改为停用");
  // An account also fixes the game's code, so a change to it is refused with the same 409 as a
  // deletion.
  EXPECT_EQ(testing::answerBody(browser.patch("/api/v1/games/" + gameId, {{"code", "OTHER"}}), 409)
                .value("message", ""),
            "已有账号使用该游戏，编码不能修改");
  EXPECT_EQ(testing::answerBody(browser.del("/api/v1/games/" + gameId), 409).value("message", ""),
            "已有账号使用该游戏，不能删除，请改为停用");
  const auto servers = testing::answerBody(browser.get("/api/v1/game-servers"));
  // Counts what is left of this game: region and server are both still there, so the refused
  // deletions removed nothing.
  int kept = 0;
  for (const auto& item : servers.at("items")) kept += item.value("gameId", "") == gameId;
  EXPECT_EQ(kept, 2);
}

}  // namespace
}  // namespace lx
