/*
 * Turns a platform's publishing configuration into a JSON snapshot, lists the differences between
 * two snapshots, and carries single differences into the game's attributes, options and servers.
 * compareSnapshots reads back the key names that snapshotJson writes, so the two must change
 * together. It builds records in memory only; the sync adds ids, game, platform and sequence.
 * appliedAtOnce picks the changes that need no operator, and applyChange writes on the caller's
 * connection without opening a transaction, answering with a sentence to show as the result.
 * Removals are reported but never deleted from the game's own data.
 */
#include "catalogue/config_changes.h"

#include <algorithm>
#include <map>
#include <set>

#include "attributes/attribute_forms.h"
#include "attributes/attribute_records.h"
#include "common/ids.h"
#include "reference/codes.h"
#include "store/attribute_store.h"
#include "store/catalog_store.h"

namespace lx::catalogue {

namespace {

using nlohmann::json;
using store::GameConfigChange;

// Shared by the generated codes of attributes, options and servers.
constexpr std::size_t kCodeLength = 32;

std::string controlLabel(const std::string& control) {
  static const std::map<std::string, std::string> labels = {{"image", "图片"},
                                                            {"input", "输入"},
                                                            {"multi", "多选"},
                                                            {"single", "单选"},
                                                            {"text", "文本"}};
  const auto found = labels.find(control);
  // An unlisted control is shown under its raw platform name.
  return found == labels.end() ? control : found->second;
}

// The attribute control a platform control becomes.
std::string attributeControl(const std::string& control) {
  // The names cross over: the platform's "text" becomes a textarea, while "input" and any unknown
  // control become our "text".
  if (control == "single") return "select";
  if (control == "multi") return "multi_select";
  if (control == "text") return "textarea";
  if (control == "image") return "image";
  return "text";
}

// Changes only A to Z and ignores the locale; the bytes of UTF-8 Chinese text lie outside that
// range and pass through.
std::string lowerAscii(std::string text) {
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A missing name and a value that is not a string both read as empty text, so a snapshot lacking a
// key compares as empty and does not throw.
std::string text(const json& value, const char* name) {
  const auto found = value.find(name);
  return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::vector<std::string> optionTexts(const json& field) {
  std::vector<std::string> texts;
  for (const auto& option : field.value("options", json::array())) {
    texts.push_back(text(option, "text"));
  }
  return texts;
}

// The identity of a server in comparisons, such as "一区/长安". It is built from names and not from
// the platform id, so a new id is a change to the same server, while a new name reads as one
// server removed and one added.
std::string pathKey(const json& server) {
  std::string key;
  for (const auto& name : server.value("path", json::array())) {
    if (!key.empty()) key += "/";
    key += name.is_string() ? name.get<std::string>() : std::string();
  }
  return key;
}

// The same path spaced out for people to read, as in "一区 / 长安".
std::string pathText(const json& server) {
  std::string out;
  for (const auto& name : server.value("path", json::array())) {
    if (!out.empty()) out += " / ";
    out += name.is_string() ? name.get<std::string>() : std::string();
  }
  return out;
}

// Servers and shots pass nullptr as the field, which leaves the field key and label empty. The
// detail keeps the content that applyChange needs later, when the snapshot it came from may have
// been replaced.
GameConfigChange change(std::string kind, const json& field, std::string before, std::string after,
                        const json& detail = json::object()) {
  GameConfigChange c;
  c.kind = std::move(kind);
  c.status = "pending";
  if (field.is_object()) {
    c.fieldKey = text(field, "key");
    c.fieldLabel = text(field, "label");
  }
  c.before = std::move(before);
  c.after = std::move(after);
  c.detail = detail.dump();
  return c;
}

void compareOptions(const json& before, const json& after, std::vector<GameConfigChange>& out) {
  // Options are matched by text alone, so a new order gives no change.
  const auto old = optionTexts(before);
  const auto now = optionTexts(after);
  std::vector<std::string> removed;
  std::vector<std::string> added;
  for (const auto& option : old) {
    if (std::find(now.begin(), now.end(), option) == now.end()) removed.push_back(option);
  }
  for (const auto& option : now) {
    if (std::find(old.begin(), old.end(), option) == old.end()) added.push_back(option);
  }
  // One option gone and one new in its place reads as a rename.
  if (removed.size() == 1 && added.size() == 1 && old.size() == now.size()) {
    // A, B, C becoming A, B, D is a rename of C to D. A, B, C becoming A, D has two options gone,
    // so it gives one addition and two removals. The size test matters when texts repeat: A, A, B
    // becoming A, C is not taken as a rename.
    out.push_back(change("option-renamed", after, removed[0], added[0]));
    return;
  }
  for (const auto& option : added) out.push_back(change("option-added", after, "", option));
  for (const auto& option : removed) out.push_back(change("option-removed", after, option, ""));
}

// ---- applying ----

std::optional<attributes::AttributeDefinition> definitionOf(store::AttributeStore& designs,
                                                            const std::string& gameId,
                                                            const std::string& key) {
  // Matches the platform's key against the attribute's code, ignoring ASCII case, so the key
  // "level" finds the code "LEVEL". Labels are not looked at, since an operator may edit them.
  for (auto& definition : designs.definitions(gameId)) {
    if (lowerAscii(definition.code) == lowerAscii(key)) return definition;
  }
  return std::nullopt;
}

std::string addOption(store::AttributeStore& designs, const attributes::AttributeDefinition& owner,
                      const std::string& label, std::int64_t sortOrder) {
  // Adding a label the attribute already has returns the existing option, so applying the same
  // change twice makes no duplicate. The list covers the whole game, hence the test on the owner.
  for (const auto& option : designs.options(owner.gameId)) {
    if (option.attributeId == owner.id && option.label == label) return option.id;
  }
  attributes::AttributeOption option;
  option.id = newId();
  option.gameId = owner.gameId;
  option.attributeId = owner.id;
  option.label = label;
  // Codes are checked within the owning attribute, so two attributes may hold options with the
  // same code.
  option.code = reference::freeCode(
      reference::codeFromName(label, kCodeLength), "OPT", kCodeLength,
      [&](const std::string& code) { return designs.optionCodeTaken(owner.id, code, ""); });
  option.sortOrder = sortOrder;
  designs.insertOption(option);
  return option.id;
}

std::string addField(store::AttributeStore& designs, const std::string& gameId, const json& field) {
  const auto key = text(field, "key");
  const auto label = text(field, "label");
  // An attribute that exists is left wholly alone; its options are not topped up here.
  if (definitionOf(designs, gameId, key)) return "属性已存在，未改动";
  attributes::AttributeDefinition definition;
  definition.id = newId();
  definition.gameId = gameId;
  // The platform's key is preferred as the code because definitionOf finds the attribute by it
  // when later changes arrive. A key that is not valid or is taken gives way to a code made from
  // the label.
  definition.code = attributes::validCode(key) ? key : "";
  if (definition.code.empty() || designs.definitionCodeTaken(gameId, definition.code, "")) {
    definition.code = reference::freeCode(
        reference::codeFromName(label, kCodeLength), "FIELD", kCodeLength,
        [&](const std::string& code) { return designs.definitionCodeTaken(gameId, code, ""); });
  }
  definition.label = label.empty() ? key : label;
  definition.controlType = attributeControl(text(field, "control"));
  // Dereferenced without a check, so a control name added to attributeControl must also be known
  // to valueTypeOf.
  definition.valueType = std::string(*attributes::valueTypeOf(definition.controlType));
  std::int64_t last = 0;
  for (const auto& existing : designs.definitions(gameId)) {
    // Places the new attribute last: orders 0, 1 and 5 give 6, and a game without attributes gives
    // 0.
    last = std::max(last, existing.sortOrder + 1);
  }
  definition.sortOrder = last;
  // Stored before its options, which refer to its id.
  designs.insertDefinition(definition);
  const auto options = optionTexts(field);
  const bool choice =
      definition.controlType == "select" || definition.controlType == "multi_select";
  std::int64_t position = 0;
  if (choice) {
    // Options take their order from the platform's list; for other control types the list is
    // dropped.
    for (const auto& option : options) addOption(designs, definition, option, position++);
  }
  if (choice && !options.empty()) {
    return "已新增属性「" + definition.label + "」及 " + std::to_string(options.size()) + " 个选项";
  }
  return "已新增属性「" + definition.label + "」";
}

std::string applyServer(store::Connection& connection, const std::string& gameId,
                        const std::string& platform, const json& server, const std::string& now) {
  std::vector<std::string> path;
  for (const auto& name : server.value("path", json::array())) {
    if (name.is_string()) path.push_back(name.get<std::string>());
  }
  if (path.empty()) return "区服没有名称，未导入";
  store::CatalogStore catalog(connection);
  auto known = store::serverNames(connection, gameId);
  // Looks for a name under one parent, so equal server names in two regions stay apart. An empty
  // parent means the top level, and an empty result means not found.
  const auto find = [&](const std::string& parentId, const std::string& name) -> std::string {
    for (const auto& s : known) {
      if (s.parentId == parentId && s.name == name) return s.id;
    }
    return {};
  };
  std::string parentId;
  std::string serverId;
  bool created = false;
  // Two levels: a region, then a server under it.
  for (std::size_t level = 0; level < std::min<std::size_t>(path.size(), 2); ++level) {
    // With the path 一区, 长安 and only 一区 known, the first pass finds the region and the second
    // creates 长安 under it. A third name is ignored, and a path of one name ends at the top level.
    serverId = find(parentId, path[level]);
    if (serverId.empty()) {
      reference::GameServer record;
      record.id = newId();
      record.gameId = gameId;
      record.parentId = parentId;
      record.name = path[level];
      record.code = reference::freeCode(
          reference::codeFromName(record.name, kCodeLength), "S", kCodeLength,
          [&](const std::string& code) { return catalog.serverCodeTaken(gameId, code, ""); });
      catalog.insertServer(record, now);
      known.push_back({record.id, parentId, record.name});
      serverId = record.id;
      created = true;
    }
    // The server of this level is the parent for the next, so the levels must be walked from the
    // top down.
    parentId = serverId;
  }
  const auto platformId = text(server, "id");
  // The id goes to the last server reached, whether found or just created. An empty id leaves the
  // stored one as it is.
  if (!platformId.empty()) {
    store::setServerPlatformId(connection, gameId, platform,
                               platform == "pangxie" ? "螃蟹" : "盼之", serverId,
                               text(server, "label"), platformId);
  }
  return created ? "已新增区服「" + pathText(server) + "」"
                 : "区服已存在，已更新平台 ID " + platformId;
}

}  // namespace

// Options and shots are wrapped as objects with a "text" key, the form the comparison reads. The
// required flag, modes, combos, truncated and errors are stored but not compared, so a difference
// in them yields no change.
json snapshotJson(const platform_gateway::PublishConfig& config) {
  json fields = json::array();
  for (const auto& field : config.fields) {
    json options = json::array();
    for (const auto& option : field.options) options.push_back({{"text", option}});
    fields.push_back({{"key", field.key},
                      {"label", field.label},
                      {"required", field.required},
                      {"control", field.control},
                      {"options", options},
                      {"modes", field.modes}});
  }
  json servers = json::array();
  for (const auto& server : config.servers) {
    servers.push_back({{"id", server.id}, {"label", server.label}, {"path", server.path}});
  }
  json shots = json::array();
  for (const auto& shot : config.shots) shots.push_back({{"text", shot}});
  return {{"fields", fields},
          {"servers", servers},
          {"shots", shots},
          {"combos", config.combos},
          {"truncated", config.truncated},
          {"errors", config.errors}};
}

// Fields are matched by key, servers by path and shots by text, and an absent list counts as
// empty. The order built here, fields, then servers, then shots, is the order in which the sync
// numbers the changes.
std::vector<GameConfigChange> compareSnapshots(const json& before, const json& after) {
  std::vector<GameConfigChange> out;
  std::map<std::string, json> oldFields;
  for (const auto& field : before.value("fields", json::array())) {
    oldFields[text(field, "key")] = field;
  }
  std::set<std::string> seen;
  for (const auto& field : after.value("fields", json::array())) {
    const auto key = text(field, "key");
    seen.insert(key);
    const auto old = oldFields.find(key);
    if (old == oldFields.end()) {
      // A new field travels whole in the detail, because addField needs its control and options.
      // Its options are therefore not reported one by one.
      out.push_back(change("field-added", field, "", text(field, "label"), {{"field", field}}));
      continue;
    }
    if (text(old->second, "label") != text(field, "label")) {
      // One field can give several changes: a new label, a new control and option differences are
      // each recorded separately.
      out.push_back(
          change("field-renamed", field, text(old->second, "label"), text(field, "label")));
    }
    if (text(old->second, "control") != text(field, "control")) {
      out.push_back(change("field-control-changed", field,
                           controlLabel(text(old->second, "control")),
                           controlLabel(text(field, "control"))));
    }
    compareOptions(old->second, field, out);
  }
  for (const auto& [key, field] : oldFields) {
    if (!seen.contains(key)) {
      out.push_back(change("field-removed", field, text(field, "label"), ""));
    }
  }

  std::map<std::string, json> oldServers;
  for (const auto& server : before.value("servers", json::array())) {
    oldServers[pathKey(server)] = server;
  }
  std::set<std::string> seenServers;
  for (const auto& server : after.value("servers", json::array())) {
    const auto key = pathKey(server);
    seenServers.insert(key);
    const auto old = oldServers.find(key);
    if (old == oldServers.end()) {
      out.push_back(change("server-added", nullptr, "", pathText(server), {{"server", server}}));
    } else if (text(old->second, "id") != text(server, "id")) {
      // There is no field label to name the server, so the before text carries the path as well,
      // as in "一区 / 长安 · 12" becoming "15".
      out.push_back(change("server-id-changed", nullptr,
                           pathText(server) + " · " + text(old->second, "id"), text(server, "id"),
                           {{"server", server}}));
    }
  }
  for (const auto& [key, server] : oldServers) {
    if (!seenServers.contains(key)) {
      out.push_back(change("server-removed", nullptr, pathText(server), ""));
    }
  }

  // Sets fold repeated shots into one and ignore their order.
  std::set<std::string> oldShots;
  std::set<std::string> newShots;
  for (const auto& shot : before.value("shots", json::array())) oldShots.insert(text(shot, "text"));
  for (const auto& shot : after.value("shots", json::array())) newShots.insert(text(shot, "text"));
  for (const auto& shot : newShots) {
    if (!oldShots.contains(shot)) out.push_back(change("shot-added", nullptr, "", shot));
  }
  for (const auto& shot : oldShots) {
    if (!newShots.contains(shot)) out.push_back(change("shot-removed", nullptr, shot, ""));
  }
  return out;
}

bool appliedAtOnce(store::Connection& connection, const std::string& gameId,
                   const GameConfigChange& change) {
  // Repeats the conditions applyChange checks for an added option, so a change it would refuse
  // stays pending for the operator and is not marked auto.
  if (change.kind == "option-added") {
    store::AttributeStore designs(connection);
    const auto definition = definitionOf(designs, gameId, change.fieldKey);
    return definition &&
           (definition->controlType == "select" || definition->controlType == "multi_select");
  }
  if (change.kind == "server-id-changed") {
    const auto detail = json::parse(change.detail, nullptr, false);
    if (!detail.is_object() || !detail.contains("server")) return false;
    std::vector<std::string> path;
    for (const auto& name : detail["server"].value("path", json::array())) {
      if (name.is_string()) path.push_back(name.get<std::string>());
    }
    if (path.empty()) return false;
    std::string parentId;
    const auto known = store::serverNames(connection, gameId);
    // Walks the same two levels as applyServer and gives up at the first unknown name. With all of
    // them known, applying can only update the platform id and creates no server.
    for (std::size_t level = 0; level < std::min<std::size_t>(path.size(), 2); ++level) {
      const auto found = std::find_if(known.begin(), known.end(), [&](const auto& server) {
        return server.parentId == parentId && server.name == path[level];
      });
      if (found == known.end()) return false;
      parentId = found->id;
    }
    return true;
  }
  // Renames, new fields, new servers and the rest wait for an operator.
  return false;
}

// A refusal is returned as an ordinary result text, with nothing written, and the change's status
// is left for the caller to set.
std::string applyChange(store::Connection& connection, const std::string& gameId,
                        const std::string& platform, const GameConfigChange& c,
                        const std::string& now) {
  store::AttributeStore designs(connection);
  // Unreadable detail parses to a non-object, which the branches that need it test for.
  const auto detail = json::parse(c.detail, nullptr, false);
  if (c.kind == "field-added") {
    if (!detail.is_object() || !detail.contains("field")) return "缺少字段内容，未导入";
    return addField(designs, gameId, detail["field"]);
  }
  if (c.kind == "field-renamed") {
    auto definition = definitionOf(designs, gameId, c.fieldKey);
    if (!definition) return "属性不存在，未改名";
    // The name follows the platform only while it still equals the old platform label. For 等级
    // becoming 角色等级, an attribute an operator renamed to 账号等级 is kept.
    if (definition->label != c.before) return "管理员已修改属性名称，未跟随";
    definition->label = c.after;
    designs.updateDefinition(*definition);
    return "属性已改名为「" + c.after + "」";
  }
  if (c.kind == "option-added") {
    const auto definition = definitionOf(designs, gameId, c.fieldKey);
    if (!definition) return "属性不存在，未导入选项";
    if (definition->controlType != "select" && definition->controlType != "multi_select") {
      return "属性不是选择控件，未导入选项";
    }
    std::int64_t last = 0;
    for (const auto& option : designs.options(gameId)) {
      // Only this attribute's options count: orders 0 to 3 put the new option at 4.
      if (option.attributeId == definition->id) last = std::max(last, option.sortOrder + 1);
    }
    addOption(designs, *definition, c.after, last);
    return "已新增选项「" + c.after + "」";
  }
  if (c.kind == "option-renamed") {
    const auto definition = definitionOf(designs, gameId, c.fieldKey);
    if (!definition) return "属性不存在，未改名";
    for (auto option : designs.options(gameId)) {
      // The old text must still be there, as with attribute names. Only the label of the first
      // match changes; its id and code stay.
      if (option.attributeId != definition->id || option.label != c.before) continue;
      option.label = c.after;
      designs.updateOption(option);
      return "选项已改名为「" + c.after + "」";
    }
    return "管理员已修改该选项，未跟随";
  }
  // Both kinds share one path because applyServer finds or creates each level and then sets the
  // platform id.
  if (c.kind == "server-added" || c.kind == "server-id-changed") {
    if (!detail.is_object() || !detail.contains("server")) return "缺少区服内容，未导入";
    return applyServer(connection, gameId, platform, detail["server"], now);
  }
  if (c.kind == "field-control-changed") return "控件变化不自动调整，请在属性设计中确认";
  if (c.kind == "shot-added") return "已记录新的截图方式";
  // Reached by the removal kinds and by any kind not named above; nothing is written.
  return "不删除已有的属性、选项和区服，已保留";
}

}  // namespace lx::catalogue
