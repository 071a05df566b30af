/*
 * Fills the reference lists that the demo accounts draw on: games with account types and servers,
 * departments, and dictionary entries. The catalog store is opened without a tenant, while
 * departments and dictionary entries are written for the given tenant. Employees are only moved
 * into departments here, so their users and memberships must already exist on this connection. The
 * tables are linked by plain text, such as usernames, department names and dictionary ids, which
 * has to stay consistent between them and with the account generator.
 */
#include "demo/demo_lookups.h"

#include <map>
#include <vector>

#include "common/ids.h"
#include "reference/codes.h"
#include "reference/records.h"
#include "store/catalog_store.h"
#include "store/dictionary_store.h"
#include "store/organization_store.h"
#include "store/user_store.h"

namespace lx::demo {

namespace {

using nlohmann::json;

struct DemoServer {
  const char* region;
  std::vector<const char*> servers;  // empty: accounts are recorded on the region itself
};

// Rows are filled by position; fieldSettings comes last with a default, so only a game that needs
// a setting names it.
struct DemoGame {
  const char* name;
  const char* vendor;
  std::vector<std::pair<const char*, const char*>> accountTypes;  // code, name
  std::vector<DemoServer> regions;
  const char* iconPng;  // base64 of a small PNG
  nlohmann::json fieldSettings = nlohmann::json::object();
};

// Plain coloured squares, so that the demo needs no picture files.
constexpr const char* kGreenIcon =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAFklEQVR42mPQz/"
    "cnCTGMahjVMHw1AADgRu0BklBHbwAAAABJ"
    "RU5ErkJggg==";
constexpr const char* kRedIcon =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAFklEQVR42mM4YaVFEmIY1TCqYfhqAAAcBCwQ6NOprQAAAA"
    "BJ"
    "RU5ErkJggg==";
constexpr const char* kBlueIcon =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAFklEQVR42mOwyjtBEmIY1TCqYfhqAAAWDXAQOzNukAAAAA"
    "BJ"
    "RU5ErkJggg==";

const std::vector<DemoGame>& demoGames() {
  // The names must equal the keys of demoDesigns(), which decides by name which games get
  // attributes and accounts.
  static const std::vector<DemoGame> games = {
      {"三角洲行动",
       "腾讯",
       {{"AZQQ", "安卓QQ"}, {"AZWX", "安卓微信"}, {"PGQQ", "苹果QQ"}, {"PGWX", "苹果微信"}},
       {},
       kGreenIcon},
      // Phone rebinding matters for this game: its "换绑时间" is shown (and so the CD filter).
      {"王者荣耀",
       "腾讯",
       {{"AZQQ", "安卓QQ"}, {"AZWX", "安卓微信"}},
       {{"QQ区", {"一区", "二区"}}, {"微信区", {"一区"}}},
       kRedIcon,
       {{"rebindAt", {{"visible", true}}}}},
      {"原神",
       "米哈游",
       {{"GF", "官服"}, {"BF", "B服"}},
       {{"天空岛", {}}, {"世界树", {}}},
       kBlueIcon},
  };
  return games;
}

// Turns the table's pairs into the stored json form, numbered from 0 in table order. The account
// generator later reads "code" back from these objects.
json accountTypes(const DemoGame& game) {
  json types = json::array();
  std::int64_t position = 0;
  for (const auto& [code, name] : game.accountTypes) {
    types.push_back({{"code", code},
                     {"name", name},
                     {"enabled", true},
                     {"sortOrder", position++},
                     {"platforms", json::object()}});
  }
  return types;
}

void addGame(store::CatalogStore& catalog, const DemoGame& demo, std::int64_t position,
             const std::string& now) {
  reference::Game game;
  game.id = newId();
  game.name = demo.name;
  game.vendor = demo.vendor;
  game.code = reference::codeFromName(demo.name, 32);
  game.accountTypes = accountTypes(demo);
  game.iconUrl = std::string("data:image/png;base64,") + demo.iconPng;
  game.fieldSettings = demo.fieldSettings;
  game.sortOrder = position;
  // Inserted before its platform values and servers, which carry its id.
  catalog.insertGame(game, now);

  int valuePosition = 0;
  // Captures the counter by reference, so positions run on across account types and servers. A
  // game with two account types and three servers gets 0 and 1 for the types and 2 to 4 for the
  // servers.
  const auto value = [&](const char* target, const std::string& key, const char* label,
                         const std::string& text) {
    catalog.insertPlatformValue(
        game.id, {"pangxie", "螃蟹", "import", target, key, label, label, text}, valuePosition++);
  };
  for (const auto& [code, name] : demo.accountTypes) value("account_type", code, "账号类型", name);

  std::int64_t regionOrder = 0;
  for (const auto& demoRegion : demo.regions) {
    reference::GameServer region;
    region.id = newId();
    region.gameId = game.id;
    region.name = demoRegion.region;
    region.code = reference::codeFromName(region.name, 32);
    region.sortOrder = regionOrder++;
    catalog.insertServer(region, now);
    // A region without servers is itself the place where accounts are recorded, so it gets the
    // platform value. Otherwise only its servers get one.
    if (demoRegion.servers.empty()) value("server", region.id, "区服", region.name);
    std::int64_t serverOrder = 0;
    for (const char* name : demoRegion.servers) {
      reference::GameServer server;
      server.id = newId();
      server.gameId = game.id;
      server.parentId = region.id;
      server.name = name;
      // The region's code comes first because server names repeat: 一区 exists in two regions of the
      // same game, and the name alone would give both the same code.
      server.code = region.code + reference::codeFromName(name, 16);
      server.sortOrder = serverOrder++;
      catalog.insertServer(server, now);
      value("server", server.id, "区服", region.name + std::string(name));
    }
  }
}

// Department name -> parent name ("" for the top level), in creation order.
const std::vector<std::pair<const char*, const char*>> kDepartments = {
    {"回收部", ""}, {"销售部", ""}, {"销售一组", "销售部"}, {"仓储部", ""}};

// Users not listed, the administrator and the platform user, stay without a department. Each name
// on the right must occur in kDepartments, because the lookup with at() throws otherwise.
const std::map<std::string, std::string> kEmployeeDepartments = {{"demo.recovery", "回收部"},
                                                                 {"demo.sales", "销售一组"},
                                                                 {"demo.warehouse", "仓储部"},
                                                                 {"demo.credentials", "仓储部"}};

struct DemoItem {
  const char* type;
  const char* id;
  const char* label;
};

// These ids are fixed text, not generated, because the demo accounts refer to channels and tags by
// them. Changing one here needs the same change there.
const std::vector<DemoItem> kDictionary = {{"recovery_channel", "xianyu", "闲鱼"},
                                           {"recovery_channel", "wechat-group", "微信群"},
                                           {"recovery_channel", "walk-in", "老客户介绍"},
                                           {"distribution_tag", "priority", "优先分发"},
                                           {"distribution_tag", "clearance", "清仓"},
                                           {"guarantee", "full", "全额包赔"},
                                           {"guarantee", "half", "半额包赔"},
                                           {"sales_type", "retail", "零售"},
                                           {"sales_type", "wholesale", "批发"},
                                           {"account_tag", "high-value", "高价值"},
                                           {"account_tag", "rare-skin", "稀有皮肤"},
                                           {"account_tag", "newbie", "新手号"},
                                           {"after_sale_reason", "retrieved", "账号被找回"},
                                           {"after_sale_reason", "banned", "账号被封禁"},
                                           {"sale_cancel_reason", "buyer-cancel", "买家取消"},
                                           {"sale_cancel_reason", "price-dispute", "价格未谈拢"}};

}  // namespace

void addDemoLookups(store::Connection& connection, const std::string& tenantId,
                    const std::string& now) {
  store::CatalogStore catalog(connection);
  std::int64_t position = 0;
  for (const auto& game : demoGames()) addGame(catalog, game, position++, now);

  store::OrganizationStore organization(connection, tenantId);
  std::map<std::string, std::string> departmentIds;
  for (const auto& [name, parent] : kDepartments) {
    reference::Department department;
    department.id = newId();
    department.tenantId = tenantId;
    department.name = name;
    // at() throws for an unknown parent, so a parent must be listed before its children, as 销售部 is
    // before 销售一组.
    if (*parent != '\0') department.parentId = departmentIds.at(parent);
    // The map's size before this department is added equals the number already created, so the
    // four get 0 to 3 whatever their parent.
    department.sortOrder = static_cast<std::int64_t>(departmentIds.size());
    organization.insertDepartment(department, now);
    departmentIds[name] = department.id;
  }
  store::UserStore users(connection);
  for (const auto& [username, departmentName] : kEmployeeDepartments) {
    const auto user = users.findByUsername(username);
    // A missing user, or one who is no employee of this tenant, is skipped without an error.
    if (!user) continue;
    auto employee = organization.employee(user->id);
    if (!employee) continue;
    // The record is read whole and saved whole, with only the department changed, so the member's
    // other fields are written back as they were read.
    employee->departmentId = departmentIds.at(departmentName);
    organization.saveEmployeeMembership(*employee, now);
  }

  store::DictionaryStore dictionary(connection, tenantId);
  // Runs through the whole table instead of restarting per type: recovery channels take 0 to 2,
  // distribution tags 3 and 4, account tags 9 to 11. Within one type the order is still that of
  // the table.
  std::int64_t order = 0;
  for (const auto& item : kDictionary) {
    dictionary.insert({tenantId, item.id, item.type, item.label, true, order++, std::nullopt}, now);
  }
}

}  // namespace lx::demo
