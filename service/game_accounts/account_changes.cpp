/*
 * Renders two states of an account as display text and inserts one history record for each text
 * that differs. A static table gives the ordinary fields their key, label and rendering function,
 * and recordChanges runs both states through it. The password flag comes next, then the game
 * attributes, whose keys and labels come from the game's design instead of the table. The records
 * of one call share the account id and version of the after state and the given origin.
 */
#include "game_accounts/account_changes.h"

#include <functional>
#include <vector>

#include "common/ids.h"
#include "common/money.h"
#include "game_accounts/display_texts.h"
#include "store/account_change_store.h"

namespace lx::game_accounts {

namespace {

using nlohmann::json;

// An unset price becomes empty text, so the optional is read only when it holds a value.
std::string money(const std::optional<std::int64_t>& cents) {
  return cents ? formatMoney(*cents) : "";
}

// The views point at literals and constants that live as long as the program. The renderer also
// gets the name lookup because some fields hold only an id.
struct TrackedField {
  std::string_view key;
  std::string_view label;
  std::function<std::string(const GameAccount&, DisplayNames&)> text;
};

// Built once, on the first call. The order of the entries is the order in which the records are
// inserted.
const std::vector<TrackedField>& trackedFields() {
  using A = const GameAccount&;
  using N = DisplayNames&;
  // Game, account type and server fall back to the raw id when the name is empty, so a move
  // between two unnamed ids still gives two different texts.
  static const std::vector<TrackedField> fields = {
      {"gameId", "游戏", [](A a, N) { return a.gameName.empty() ? a.gameId : a.gameName; }},
      {"accountType", "账号类型",
       [](A a, N) { return a.accountTypeName.empty() ? a.accountType : a.accountTypeName; }},
      {"serverId", "区服", [](A a, N) { return a.serverName.empty() ? a.serverId : a.serverName; }},
      {kLoginField, "游戏账号", [](A a, N) { return a.loginAccount; }},
      {"uid", "UID", [](A a, N) { return a.uid; }},
      {"realNameStatus", "实名状态", [](A a, N) { return a.realNameStatus; }},
      {kCostField, "回收价", [](A a, N) { return money(a.costPrice); }},
      {"sellingPrice", "报价", [](A a, N) { return money(a.sellingPrice); }},
      {"negotiable", "接受议价", [](A a, N) { return std::string(a.negotiable ? "是" : "否"); }},
      {"boundPhone", "绑定手机", [](A a, N) { return a.boundPhone; }},
      {"sellerPhone", "卖家手机", [](A a, N) { return a.sellerPhone; }},
      {"recoveryEmployeeId", "回收客服", [](A a, N n) { return n.user(a.recoveryEmployeeId); }},
      {"recoveryChannelId", "收号渠道",
       [](A a, N n) { return n.dictionaryItem(a.recoveryChannelId); }},
      {"recoveryPaidAt", "收号付款时间", [](A a, N) { return a.recoveryPaidAt.value_or(""); }},
      {"distributionTagId", "分发标签",
       [](A a, N n) { return n.dictionaryItem(a.distributionTagId); }},
      {"tagIds", "账号标签",
       [](A a, N n) {
         // The text follows the order of tagIds, so the same tags in another order can count as a
         // change.
         std::string text;
         for (const auto& tag : a.tagIds) {
           if (!text.empty()) text += "、";
           text += n.dictionaryItem(tag);
         }
         return text;
       }},
      {"rebindAt", "换绑时间", [](A a, N) { return a.rebindAt.value_or(""); }},
      {"productTitle", "商品标题", [](A a, N) { return a.productTitle; }},
      {"productDescription", "商品描述", [](A a, N) { return a.productDescription; }},
      {"notes", "账号备注", [](A a, N) { return a.notes; }},
      {"status", "销售状态", [](A a, N) { return std::string(saleStatusText(a.status)); }},
      {"accountStatus", "账号状态", [](A a, N) { return std::string(healthText(a.health)); }},
      {"recoveryStatus", "回收单", [](A a, N) { return a.recoveryStatus; }},
      {"acquiredAt", "真实入库时间", [](A a, N) { return a.acquiredAt.value_or(""); }},
  };
  return fields;
}

}  // namespace

void recordChanges(store::Connection& connection, const GameAccount& before,
                   const GameAccount& after, bool passwordChanged, const ChangeOrigin& origin) {
  store::AccountChangeStore changes(connection, after.tenantId);
  const auto add = [&](std::string field, std::string label, std::string was, std::string is) {
    changes.insert({newId(), after.id, after.version, std::move(field), std::move(label),
                    std::move(was), std::move(is), origin.source, origin.reason, origin.actorId,
                    origin.at});
  };
  // One lookup serves both states, under the tenant of the after state.
  DisplayNames names(connection, after.tenantId);
  for (const auto& field : trackedFields()) {
    auto was = field.text(before, names);
    auto is = field.text(after, names);
    if (was != is) add(std::string(field.key), std::string(field.label), was, is);
  }
  if (passwordChanged) add("password", "游戏密码", "", "已更新");

  // This return skips only the attributes, so anything else to be recorded has to come before it.
  if (before.gameAttributes == after.gameAttributes) return;
  const auto design = GameDesign::load(connection, after.gameId);
  // After a change of game the old values need the old game's definitions to be rendered;
  // otherwise the design already loaded is reused.
  const auto oldDesign =
      before.gameId == after.gameId ? design : GameDesign::load(connection, before.gameId);
  const auto text = [](const GameDesign& gameDesign, const std::string& id, const json& values) {
    const auto found = values.find(id);
    return found == values.end() ? std::string() : gameDesign.displayText(id, *found);
  };
  // Collects the union of the keys, each once: before {a, b} and after {b, c} give a, b, c. A key
  // missing on one side renders as empty text there.
  std::vector<std::string> keys;
  for (const auto& [key, value] : before.gameAttributes.items()) keys.push_back(key);
  for (const auto& [key, value] : after.gameAttributes.items()) {
    if (!before.gameAttributes.contains(key)) keys.push_back(key);
  }
  for (const auto& key : keys) {
    const auto was = text(oldDesign, key, before.gameAttributes);
    const auto is = text(design, key, after.gameAttributes);
    if (was == is) continue;
    // The new game's label wins, then the old game's, and the bare key stands in when neither
    // design defines the attribute.
    const auto* definition = design.definition(key);
    if (definition == nullptr) definition = oldDesign.definition(key);
    add("gameAttributes." + key, definition ? definition->label : key, was, is);
  }
}

}  // namespace lx::game_accounts
