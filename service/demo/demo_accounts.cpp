/*
 * Builds the demo inventory in two stages. First, design() writes the attribute groups,
 * definitions and options of each catalog game that has an entry in demoDesigns(), and keeps the
 * new ids in a Designed. Then addDemoAccounts() creates the accounts, deriving nearly every field
 * from the running number n by remainders, so the spread of values is repeatable although the ids
 * are new. The order within one account matters: the cost price is set before setState() reads it,
 * the account is inserted before its payments and sale, and those two follow the statuses that
 * setState() chose.
 */
#include "demo/demo_accounts.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

#include "attributes/attribute_records.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "game_accounts/account.h"
#include "store/attribute_store.h"
#include "store/catalog_store.h"
#include "store/game_account_store.h"

namespace lx::demo {

namespace {

using attributes::AttributeDefinition;
using nlohmann::json;

// Accounts lie one hour apart, so 300 of them reach back 299 hours from the newest.
constexpr int kAccountCount = 300;

// Rows of the table below fill these fields by position, so reordering them changes what the rows
// mean. The defaults let a row stop early: the "assets" row gives only code, label and control
// type.
struct DemoDefinition {
  const char* code;
  const char* label;
  const char* controlType;
  std::vector<const char*> options = {};  // labels, for choice kinds
  // Copied unchanged into the stored definition; attributeValues() later reads "max" from it to
  // keep numbers in range.
  json rules = json::object();
  const char* unit = "";
  bool filterable = false;
  bool isPublic = false;
};

// Per game name: its groups with their definitions.
const std::map<std::string, std::vector<std::pair<const char*, std::vector<DemoDefinition>>>>&
demoDesigns() {
  // Built once, on the first call. The keys are matched against the catalog's game names, so a
  // game renamed in the demo lookups but not here gets neither attributes nor accounts.
  static const std::map<std::string,
                        std::vector<std::pair<const char*, std::vector<DemoDefinition>>>>
      designs = {
          {"三角洲行动",
           {{"基础信息",
             {{"nickname", "角色昵称", "text", {}, {{"maxLength", 20}}},
              {"rank",
               "段位",
               "select",
               {"青铜", "白银", "黄金", "铂金", "钻石", "黑鹰"},
               {},
               "",
               true,
               true},
              {"score",
               "段位分",
               "number",
               {},
               {{"min", 0}, {"max", 10000}, {"integer", true}},
               "分",
               true}}},
            {"资产",
             {{"operators",
               "已有干员",
               "checkbox_group",
               {"红狼", "威龙", "蜂医", "牧羊人", "露娜"},
               {},
               "",
               true,
               true},
              {"assets", "资产截图", "image"}}}}},
          {"王者荣耀",
           {{"账号概况",
             {{"noble", "贵族等级", "radio", {"V0", "V5", "V8", "V10"}, {}, "", true, true},
              {"collection", "有荣耀典藏", "switch", {}, {}, "", true, true},
              {"legend",
               "传说皮肤",
               "multi_select",
               {"天鹅之梦", "零号·赤焰", "倪克斯神谕", "时之恋人"},
               {},
               "",
               true,
               true},
              {"skinNotes", "皮肤说明", "textarea", {}, {{"maxLength", 500}}}}}}},
          {"原神",
           {{"角色与进度",
             {{"adventure",
               "冒险等级",
               "number",
               {},
               {{"min", 1}, {"max", 60}, {"integer", true}},
               "级",
               true,
               true},
              {"firstCharge", "首充已用", "checkbox", {}, {}, "", true},
              {"lastLogin", "最近登录", "datetime"},
              {"fiveStars",
               "五星角色",
               "checkbox_group",
               {"雷电将军", "纳西妲", "芙宁娜", "那维莱特"},
               {},
               "",
               true,
               true}}}}},
      };
  return designs;
}

// What the account loop needs to know about one game. It carries the ids generated while the
// design was written, because account values refer to definitions and options by id.
struct Designed {
  std::string gameId;
  bool showsRebind = false;  // the game's field settings show "换绑时间"
  std::vector<AttributeDefinition> definitions;
  std::map<std::string, std::vector<std::string>> optionIds;  // definition id -> option ids
  std::vector<std::string> accountTypes;
  std::vector<std::string> serverIds;
};

Designed design(store::Connection& connection, const reference::Game& game) {
  Designed designed;
  designed.gameId = game.id;
  // The contains() test must come first: indexing a const json object with a key it lacks is
  // undefined. A setting without "visible" counts as hidden.
  designed.showsRebind = game.fieldSettings.contains("rebindAt") &&
                         game.fieldSettings["rebindAt"].value("visible", false);
  for (const auto& type : game.accountTypes)
    designed.accountTypes.push_back(type.value("code", ""));
  store::CatalogStore catalog(connection);
  store::ListParams serversOfGame;
  serversOfGame.anyOf["gameId"] = {game.id};
  for (const auto& server : catalog.servers(serversOfGame)) {
    // Only selectable servers are kept, so no demo account is placed on one that the catalog does
    // not offer for selection.
    if (server.selectable) designed.serverIds.push_back(server.id);
  }
  const auto found = demoDesigns().find(game.name);
  if (found == demoDesigns().end()) return designed;
  store::AttributeStore designs(connection);
  std::int64_t groupOrder = 0;
  // Declared outside the group loop, so definitions are numbered through the whole game: a first
  // group of three takes 0 to 2 and the second group goes on at 3. Option numbers restart at 0 for
  // each definition.
  std::int64_t definitionOrder = 0;
  for (const auto& [groupName, definitions] : found->second) {
    const attributes::AttributeGroup group{newId(), game.id, groupName, groupOrder++, true};
    designs.insertGroup(group);
    for (const auto& demo : definitions) {
      AttributeDefinition definition;
      definition.id = newId();
      definition.gameId = game.id;
      definition.groupId = group.id;
      definition.code = demo.code;
      definition.label = demo.label;
      definition.controlType = demo.controlType;
      // The result is dereferenced without a check, so every control type in the table must be one
      // that valueTypeOf() knows.
      definition.valueType = std::string(*attributes::valueTypeOf(demo.controlType));
      definition.rules = demo.rules;
      definition.unit = demo.unit;
      definition.sortOrder = definitionOrder++;
      definition.filterable = demo.filterable;
      definition.isPublic = demo.isPublic;
      designs.insertDefinition(definition);
      std::int64_t optionOrder = 0;
      for (const auto* label : demo.options) {
        // Codes are "o0", "o1" and so on in table order, which makes them unique within one
        // definition.
        std::string code = "o";
        code += std::to_string(optionOrder);
        const attributes::AttributeOption option{newId(), game.id, definition.id, code,
                                                 label,   "",      true,          optionOrder};
        ++optionOrder;
        designs.insertOption(option);
        // Kept in the order of the labels, since attributeValues() picks options by index.
        designed.optionIds[definition.id].push_back(option.id);
      }
      // Moved only after the option loop, which still reads definition.id.
      designed.definitions.push_back(std::move(definition));
    }
  }
  return designed;
}

// A plausible value of each attribute for the n-th account.
json attributeValues(const Designed& designed, int n) {
  json values = json::object();
  for (const auto& definition : designed.definitions) {
    // Definitions without options have no entry in the map, and at() would throw for them, so they
    // get an empty list. The conditional yields a temporary copy, which the reference keeps alive
    // for this iteration.
    const auto& options = designed.optionIds.count(definition.id)
                              ? designed.optionIds.at(definition.id)
                              : std::vector<std::string>{};
    const auto& kind = definition.valueType;
    if (kind == "string") {
      values[definition.id] = "演示" + std::to_string(n);
    } else if (kind == "number") {
      // The remainder plus one lies between 1 and max, so max must be positive. With max 60, n = 2
      // gives 74 % 60 + 1 = 15. The "min" rule is not read; the table's minimums of 0 and 1 are
      // met anyway.
      const auto max = definition.rules.value("max", 100);
      values[definition.id] = 1 + (n * 37) % max;
    } else if (kind == "boolean") {
      // Accounts of one game are every third one: vary by that count.
      values[definition.id] = (n / 3) % 2 == 0;
    } else if (kind == "option" && !options.empty()) {
      values[definition.id] = options[static_cast<std::size_t>(n) % options.size()];
    } else if (kind == "option_list" && !options.empty()) {
      json chosen = json::array();
      for (std::size_t i = 0; i < options.size(); ++i) {
        // Takes every second option, starting at the first for even n and at the second for odd n.
        // Of five options, n = 4 gets the indexes 0, 2 and 4, and n = 5 gets 1 and 3.
        if ((static_cast<std::size_t>(n) + i) % 2 == 0) chosen.push_back(options[i]);
      }
      values[definition.id] = chosen;
    } else if (kind == "datetime") {
      values[definition.id] = "2026-11-25T14:30:00+08:00";
    }
  }
  return values;
}

// Ten accounts in a row: mostly in stock, a few in every other state.
void setState(game_accounts::GameAccount& account, int n) {
  using game_accounts::Health;
  using game_accounts::SaleStatus;
  // Indexed by the last digit of n: 5 is being sold, 6 sold, 7 in after-sale, 8 a problem and 9
  // void. addSale() uses the tens of n instead, because the last digit is already spent here.
  static const std::vector<std::pair<SaleStatus, Health>> pattern = {
      {SaleStatus::Unlisted, Health::Normal},  {SaleStatus::Unlisted, Health::Normal},
      {SaleStatus::Unlisted, Health::Normal},  {SaleStatus::Listed, Health::Normal},
      {SaleStatus::Listed, Health::Normal},    {SaleStatus::Selling, Health::Normal},
      {SaleStatus::Sold, Health::Normal},      {SaleStatus::AfterSale, Health::Normal},
      {SaleStatus::Unlisted, Health::Problem}, {SaleStatus::Unlisted, Health::Void}};
  const auto& [status, health] = pattern[static_cast<std::size_t>(n) % pattern.size()];
  account.status = status;
  account.health = health;
  if (health == Health::Problem) account.problemReason = "账号异常登录";
  if (health == Health::Void) account.voidReason = "号主找回";
  static const std::vector<const char*> settled = {"待结算", "部分结算", "已结算", "超额结算"};
  // Tested before the other cases, so every sixth account is still being recovered whatever its
  // sale status. The returned accounts below are not affected: their n is odd.
  if (n % 6 == 0) {
    account.recoveryStatus = "回收中";
    account.recoverySettleStatus = "待结算";
  } else if (health == Health::Void && n % 20 == 19) {
    // Given back to its owner: an automatic void that cannot be restored.
    account.recoveryStatus = "已退还";
    // Replaces the void reason set above. This applies to n = 19, 39, 59 and so on, while 9, 29
    // and 49 keep the first reason.
    account.voidReason = "还号";
    account.voidSource = "recovery-return";
    account.recoverySettleStatus = "已结算";
  } else {
    account.recoveryStatus = "已完成";
    account.recoverySettleStatus = settled[static_cast<std::size_t>(n) % settled.size()];
  }
  // Nothing is owed, and so nothing settled, while the cost price is missing.
  if (!account.costPrice) account.recoverySettleStatus = "待结算";
}

// `at` hours after `from`, but not after `now`.
std::string hoursAfter(TimePoint from, int hours, TimePoint now) {
  // Without the cap the youngest accounts would get events in the future: account 300 is created
  // at `now` itself, so all its later steps collapse onto that moment.
  return formatUtc(std::min(from + std::chrono::hours(hours), now));
}

// The payments to the seller that the settle status says were made: none while pending, about
// half when partly settled, the whole cost when settled, and 20 yuan beyond it when over-settled.
void addSettlements(store::GameAccountStore& store, const game_accounts::GameAccount& account,
                    const DemoRecoverer& recorder, TimePoint created, TimePoint now) {
  if (!account.costPrice) return;
  const auto cost = *account.costPrice;
  std::vector<std::pair<std::int64_t, const char*>> payments;
  const auto& status = account.recoverySettleStatus;
  if (status == "部分结算") {
    payments = {{cost / 2, "先付一半"}};
  } else if (status == "已结算") {
    // The second payment is the remainder rather than another half, so odd costs add up exactly:
    // 37927 splits into 18963 and 18964.
    payments = {{cost / 2, "先付一半"}, {cost - cost / 2, "付清尾款"}};
  } else if (status == "超额结算") {
    // Amounts are in hundredths of a yuan, so 2000 is the 20 yuan paid in excess.
    payments = {{cost, "全款"}, {2000, "多付红包"}};
  }
  // The first payment falls one hour after creation and the second two hours after.
  // addDemoAccounts() relies on this when it sets recoveryPaidAt.
  int hour = 1;
  for (const auto& [amount, notes] : payments) {
    store.insertSettlement(account.id, {newId(), amount, recorder.id, recorder.name,
                                        hoursAfter(created, hour++, now), notes});
  }
}

struct DemoPlatform {
  const char* code;
  const char* name;
  const char* orderPrefix;
};
constexpr DemoPlatform kPlatforms[] = {{"pangxie", "螃蟹", "PX"}, {"panzhi", "盼之", "PZ"}};

// The sale of an account that is being sold or was sold: on sale the platform's order is not
// confirmed yet (no order number, no price); sold ones have both, a sale price a little under
// the asking price, and every third sold one a refund to the buyer.
void addSale(store::GameAccountStore& store, const game_accounts::GameAccount& account, int n,
             TimePoint created, TimePoint now) {
  using game_accounts::SaleStatus;
  if (account.status != SaleStatus::Selling && account.status != SaleStatus::Sold &&
      account.status != SaleStatus::AfterSale) {
    return;
  }
  // Alternates by tens. The last digit fixes the status, so n % 2 would tie each status to a
  // single platform; this way n = 5 and n = 15 are both on sale, but on different ones.
  const auto& platform = kPlatforms[static_cast<std::size_t>(n / 10) % std::size(kPlatforms)];
  game_accounts::AccountSale sale;
  sale.id = newId();
  sale.channelId = platform.code;
  sale.channelName = platform.name;
  sale.soldAt = hoursAfter(created, 2, now);
  sale.createdAt = *sale.soldAt;
  if (account.status != SaleStatus::Selling) {
    // The literal is too large for 32 bits and so has a 64-bit type, which keeps the sum from
    // overflowing. For n = 6 the number is "PX2026120000006".
    sale.orderNo = std::string(platform.orderPrefix) + std::to_string(2026120000000 + n);
    // Multiplies before dividing, because 95 / 100 alone would be 0 in integers. For n = 6 the
    // cost of 15398 gives an asking price of 20017 and a sale price of 19016.
    sale.salePrice = account.sellingPrice.value_or(0) * 95 / 100;
    sale.completedAt = hoursAfter(created, 3, now);
    // Tens again, for the same reason: n = 6, 36 and 66 get a refund of a tenth of the sale price,
    // while 16 and 26 get none.
    if (account.status == SaleStatus::Sold && (n / 10) % 3 == 0) {
      sale.refunds.push_back({*sale.salePrice / 10, "少量皮肤与描述不符，部分退款", false,
                              hoursAfter(created, 4, now)});
    }
  }
  store.insertSale(account.id, sale);
}

const std::vector<const char*> kNotes = {"号主急出，可小刀", "已核对实名信息", "皮肤截图待补",
                                         "老客户回收，优先上架"};

}  // namespace

void addDemoAccounts(store::Connection& connection, const std::string& tenantId,
                     const std::string& adminId, const DemoRecoverer& recoverer,
                     const crypto::SecretBox& secrets, const std::string& now) {
  const auto& recoveryId = recoverer.id;
  store::CatalogStore catalog(connection);
  std::vector<Designed> games;
  // Designing a game inserts new rows on each call, so this must run once per set of demo data;
  // the caller's "demo created" setting ensures that.
  for (const auto& game : catalog.games({})) {
    if (demoDesigns().count(game.name)) games.push_back(design(connection, game));
  }
  if (games.empty()) return;
  store::GameAccountStore store(connection, tenantId);
  // Text that does not parse falls back to the clock's epoch instead of failing.
  const auto start = parseUtc(now).value_or(TimePoint{});
  for (int n = 1; n <= kAccountCount; ++n) {
    const auto& game = games[static_cast<std::size_t>(n) % games.size()];
    const auto createdAt = formatUtc(start - std::chrono::hours(kAccountCount - n));
    game_accounts::GameAccount account;
    account.id = newId();
    account.tenantId = tenantId;
    account.number = store.nextNumber();
    account.gameId = game.gameId;
    // The emptiness tests here and for servers also prevent a remainder by zero. A game without
    // selectable servers leaves serverId unset.
    if (!game.accountTypes.empty()) {
      account.accountType =
          game.accountTypes[static_cast<std::size_t>(n) % game.accountTypes.size()];
    }
    if (!game.serverIds.empty()) {
      account.serverId = game.serverIds[static_cast<std::size_t>(n) % game.serverIds.size()];
    }
    account.loginAccount = "demo" + std::to_string(100000 + n * 7);
    // The context is computed from the account, and opening needs the same one, so whatever fields
    // it draws on must already hold their final values here.
    account.passwordSealed =
        secrets.seal("Demo#" + std::to_string(n), game_accounts::passwordContext(account));
    account.uid = std::to_string(880000 + n);
    account.realNameStatus = n % 3 == 0 ? "不可二次" : (n % 3 == 1 ? "可二次" : "包人脸");
    // Every eleventh account has no cost price, which exercises the paths without settlements. The
    // others cost between 5000 and 49999.
    if (n % 11 != 0) account.costPrice = 5000 + (n * 1733) % 45000;
    account.sellingPrice = account.costPrice ? *account.costPrice * 13 / 10 : 19900;
    account.boundPhone = n % 4 == 0 ? "" : "138" + std::to_string(10000000 + n);
    account.recoveryEmployeeId = recoveryId;
    account.recoveryChannelId = n % 2 == 0 ? "xianyu" : "wechat-group";
    // Every multiple of 15 is also a multiple of 5, so the "clearance" assignment further down
    // replaces this tag for those accounts.
    if (n % 5 == 0) account.distributionTagId = "priority";
    // This assignment replaces the whole list, so it has to precede the appends. Account 63 ends
    // up with both tags.
    if (n % 7 == 0) account.tagIds = {"high-value"};
    if (n % 9 == 0) account.tagIds.emplace_back("rare-skin");
    // The offset is (n * 7) % 62 days, so n = 10 lies 70 % 62 = 8 days back. Only the first ten
    // characters, the date, are kept.
    if (game.showsRebind && n % 2 == 0) {
      // Every few days back over two months, so that some are in the 31-day CD and some not.
      account.rebindAt = formatUtc(start - std::chrono::hours(24 * ((n * 7) % 62))).substr(0, 10);
    }
    if (n % 4 == 1) account.notes = kNotes[static_cast<std::size_t>(n / 4) % kNotes.size()];
    if (n % 23 == 0) account.tagIds.emplace_back("newbie");
    if (n % 15 == 0) account.distributionTagId = "clearance";
    account.productTitle = "演示账号 " + std::to_string(n);
    account.gameAttributes = attributeValues(game, n);
    setState(account, n);
    account.createdBy = n % 2 == 0 ? adminId : recoveryId;
    if (n % 13 != 0) account.acquiredAt = createdAt;
    account.stockedAt = createdAt;
    account.createdAt = account.updatedAt = createdAt;
    const auto created = start - std::chrono::hours(kAccountCount - n);
    // Both statuses are paid in two steps, the last one two hours after creation, so this time
    // equals that of the final payment. It must be set before the insert, which writes the
    // account.
    if (account.costPrice &&
        (account.recoverySettleStatus == "已结算" || account.recoverySettleStatus == "超额结算")) {
      account.recoveryPaidAt = hoursAfter(created, 2, start);  // the last payment below
    }
    store.insert(account);
    addSettlements(store, account, recoverer, created, start);
    addSale(store, account, n, created, start);
  }
}

}  // namespace lx::demo
