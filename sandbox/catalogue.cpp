/*
 * Holds the starting games of two platforms and turns them into the JSON game records and
 * publishing configs the sandbox works with. Static tables feed builtIn; a record's attributes
 * then drive defaultConfig, which derives form fields, servers and screenshot choices from them.
 * Records and configs written from outside go through checkedGame and checkedConfig, which build a
 * fresh object from the keys they know and throw a ControlError at the first bad value. The region
 * names that regions returns come from the server paths, so both ways of making a config must give
 * each server a two-part path. The only lasting state is constant data.
 */
#include "catalogue.h"

#include <algorithm>
#include <map>
#include <regex>

#include "faults.h"

namespace sandbox::catalogue {
namespace {

using nlohmann::json;

// Returns the error instead of throwing it, so call sites read `throw bad(...)` and the compiler
// sees that control ends there.
ControlError bad(const std::string& message) { return {400, "bad_input", message}; }

// The order matters: defaultConfig gives servers to the first three regions only, so 苹果微信 is
// offered as an option but gets no server.
const json kRegionsQqWechat = {"安卓QQ", "安卓微信", "苹果QQ", "苹果微信"};

// The order here is the order of the form fields in defaultConfig, and each `type` must be a key
// of the control map there. The `server` key is what marks the options as regions.
json kingAttributes() {
  return json::array(
      {{{"key", "server"}, {"name", "区服"}, {"type", "select"}, {"options", kRegionsQqWechat}},
       {{"key", "rank"},
        {"name", "段位"},
        {"type", "select"},
        {"options", {"钻石", "星耀", "王者", "荣耀王者"}}},
       {{"key", "heroCount"}, {"name", "英雄数量"}, {"type", "number"}},
       {{"key", "skinCount"}, {"name", "皮肤数量"}, {"type", "number"}},
       {{"key", "rareSkins"},
        {"name", "稀有皮肤"},
        {"type", "multi"},
        {"options", {"无双", "荣耀典藏", "传说", "限定"}}},
       {{"key", "note"}, {"name", "补充说明"}, {"type", "text"}}});
}

json peaceAttributes() {
  return json::array(
      {{{"key", "server"}, {"name", "区服"}, {"type", "select"}, {"options", kRegionsQqWechat}},
       {{"key", "level"}, {"name", "等级"}, {"type", "number"}},
       {{"key", "outfits"},
        {"name", "套装"},
        {"type", "multi"},
        {"options", {"玛莎拉蒂", "特斯拉", "兰博基尼", "霸王龙"}}}});
}

// Has no `server` attribute; `channel` takes its place, and defaultConfig accepts either key as
// the source of regions.
json naragaAttributes() {
  return json::array(
      {{{"key", "channel"}, {"name", "渠道"}, {"type", "select"}, {"options", {"Steam", "网易"}}},
       {{"key", "heroCount"}, {"name", "英雄数量"}, {"type", "number"}},
       {{"key", "note"}, {"name", "补充说明"}, {"type", "text"}}});
}

// What a game without its own attribute design offers.
json genericAttributes() {
  // This value also serves as a marker: defaultConfig compares a game's attributes with it to
  // decide which screenshot choices to offer. A new game written through checkedGame starts with
  // it too.
  return json::array(
      {{{"key", "server"}, {"name", "区服"}, {"type", "select"}, {"options", {"官服", "渠道服"}}},
       {{"key", "note"}, {"name", "补充说明"}, {"type", "text"}}});
}

// Matches on the exact display name, not the id, so one design serves both platforms: `wzry` and
// `1001` are both 王者荣耀. A name with any addition, such as 原神（官服）, falls through to the generic
// set.
json attributesOf(const std::string& name) {
  if (name == "王者荣耀") {
    return kingAttributes();
  }
  if (name == "和平精英") {
    return peaceAttributes();
  }
  if (name == "永劫无间") {
    return naragaAttributes();
  }
  return genericAttributes();
}

// batchImport: 1 true, 0 false, -1 unknown.
struct Entry {
  // Becomes the gameCode and is also built into the icon path and the template address.
  const char* id;
  const char* name;
  bool opened;
  // An int because a bool could not carry the third state.
  int batchImport;
  const char* templateUpdatedAt;  // null: no import template
};

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. builtIn keeps the row order.
const std::vector<Entry>& pangxieEntries() {
  static const std::vector<Entry> entries = {
      {"wzry", "王者荣耀", true, 1, "2026-11-20T08:00:00Z"},
      {"hpjy", "和平精英", true, 1, "2026-11-28T02:30:00Z"},
      {"yjwj", "永劫无间", true, 0, nullptr},
      {"ys", "原神", true, 1, "2026-10-09T06:15:00Z"},
      {"sjzxd", "三角洲行动", true, 1, nullptr},
      {"lol", "英雄联盟", false, 0, nullptr},
      {"cf", "穿越火线", true, -1, nullptr},
      {"dwrg", "第五人格", false, 1, nullptr},
      {"dzpd", "蛋仔派对", true, 1, nullptr},
      {"nsh", "逆水寒", false, 0, nullptr},
      {"mrzh", "明日之后", true, -1, nullptr},
      {"mhxy", "梦幻西游", false, 1, "2026-09-01T00:00:00Z"},
      {"bhxqtd", "崩坏：星穹铁道", true, 1, nullptr},
      {"hyrz", "火影忍者", false, 0, nullptr},
      {"jccz", "金铲铲之战", true, 1, nullptr},
      {"gy", "光遇", false, -1, nullptr},
      {"aqtw", "暗区突围", true, 1, nullptr},
      {"qqfc", "QQ飞车", false, 0, nullptr},
      {"cfm", "穿越火线：枪战王者", true, 1, nullptr},
      {"yys", "阴阳师", false, 1, nullptr},
      {"wwqy", "无畏契约", true, 0, nullptr},
      {"smzh", "使命召唤手游", false, 1, nullptr},
      {"ymzx", "元梦之星", false, 0, nullptr},
      {"mrfz", "明日方舟", true, 1, nullptr},
      {"jql", "绝区零", false, 1, nullptr},
      {"mc", "鸣潮", false, 0, nullptr},
      {"dnf", "地下城与勇士", true, 1, "2026-12-01T09:45:00Z"},
      {"tlbb", "天龙八部", false, 0, nullptr},
      {"wd", "问道", false, -1, nullptr},
      {"sgzzlb", "三国志·战略版", false, 0, nullptr},
  };
  return entries;
}

// 盼之 names mostly match 螃蟹's; a few differ and a few games are only here.
const std::vector<Entry>& panzhiEntries() {
  // Every row has batch import unknown and no template, so the records carry no `batchImport` key
  // and their default fields list the mode 发布页 alone.
  static const std::vector<Entry> entries = {
      {"1001", "王者荣耀", true, -1, nullptr},     {"1002", "和平精英", true, -1, nullptr},
      {"1003", "永劫无间", true, -1, nullptr},     {"1004", "原神（官服）", true, -1, nullptr},
      {"1005", "三角洲行动", true, -1, nullptr},   {"1006", "英雄联盟", true, -1, nullptr},
      {"1007", "穿越火线", true, -1, nullptr},     {"1008", "第五人格", true, -1, nullptr},
      {"1009", "蛋仔派对", true, -1, nullptr},     {"1010", "逆水寒手游", true, -1, nullptr},
      {"1011", "梦幻西游", true, -1, nullptr},     {"1012", "崩坏：星穹铁道", true, -1, nullptr},
      {"1013", "火影忍者手游", true, -1, nullptr}, {"1014", "金铲铲之战", true, -1, nullptr},
      {"1015", "光遇", true, -1, nullptr},         {"1016", "暗区突围", true, -1, nullptr},
      {"1017", "无畏契约", true, -1, nullptr},     {"1018", "鸣潮", true, -1, nullptr},
      {"1019", "率土之滨", true, -1, nullptr},     {"1020", "天涯明月刀", true, -1, nullptr},
  };
  return entries;
}

// The type test comes first because get<std::string>() throws on other types. Null counts as not
// text, which lets callers pass `value(key, json())` and cover a missing key with the same test.
// Blanks are not trimmed: " " passes.
bool nonEmptyText(const json& value) {
  return value.is_string() && !value.get<std::string>().empty();
}

// An empty array passes, since all_of is true when there is nothing to test; callers that need
// entries must check the size themselves.
bool textList(const json& value) {
  return value.is_array() && std::all_of(value.begin(), value.end(), nonEmptyText);
}

}  // namespace

// The id goes in unescaped. checkedGame tests the id's pattern before calling this for the two
// known platforms.
std::string iconPath(const std::string& platform, const std::string& gameId) {
  return "/" + platform + "/static/icons/" + gameId + ".png";
}

const std::string& iconPng() {
  // A 16×16 blue square.
  static const unsigned char bytes[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x02, 0x00, 0x00,
      0x00, 0x90, 0x91, 0x68, 0x36, 0x00, 0x00, 0x00, 0x16, 0x49, 0x44, 0x41, 0x54, 0x78,
      0xda, 0x63, 0xd0, 0x6f, 0x78, 0x4b, 0x12, 0x62, 0x18, 0xd5, 0x30, 0xaa, 0x61, 0xf8,
      0x6a, 0x00, 0x00, 0x49, 0xfa, 0x9c, 0x10, 0x6c, 0x29, 0x89, 0xe7, 0x00, 0x00, 0x00,
      0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // The length is given explicitly because the data contains zero bytes: built from the pointer
  // alone, the string would end after the first 8 bytes.
  static const std::string png(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return png;
}

// Any platform name other than `pangxie` gets the 盼之 table; there is no error for an unknown one.
// The records are new copies on each call, so callers may change them.
std::vector<json> builtIn(const std::string& platform) {
  std::vector<json> games;
  for (const auto& entry : platform == "pangxie" ? pangxieEntries() : panzhiEntries()) {
    json game = {
        {"gameCode", entry.id},   {"name", entry.name},  {"icon", iconPath(platform, entry.id)},
        {"opened", entry.opened}, {"template", nullptr}, {"attributes", attributesOf(entry.name)}};
    // For -1 the key is left out altogether, which readers of the record take as unknown; writing
    // false would claim the game has no batch import.
    if (entry.batchImport >= 0) {
      game["batchImport"] = entry.batchImport == 1;
    }
    // The record already holds a null template, so the key exists either way. For `wzry` the
    // address becomes /pangxie/static/templates/wzry.xlsx.
    if (entry.templateUpdatedAt != nullptr) {
      game["template"] = {{"url", "/" + platform + "/static/templates/" + entry.id + ".xlsx"},
                          {"updatedAt", entry.templateUpdatedAt}};
    }
    games.push_back(std::move(game));
  }
  return games;
}

// Puts two fixed fields first, adds one per attribute in the same pass that looks for the regions,
// then builds servers from those regions.
json defaultConfig(const std::string& platform, const json& game, int ordinal) {
  // Translates attribute types to form controls. The lookup uses at(), so a type missing here
  // throws instead of producing a field without a control.
  static const std::map<std::string, std::string> controls = {
      {"select", "single"}, {"multi", "multi"}, {"number", "input"}, {"text", "text"}};
  // A missing key yields null, and null does not equal true, so unknown is treated like false.
  const bool batch = game.value("batchImport", json()) == true;
  // The braces matter: json{"发布页"} is an array of one text, while json("发布页") would be a plain
  // string.
  const json modes = batch ? json{"发布页", "批量导入"} : json{"发布页"};
  // Title follows the game's modes, but screenshots stay on 发布页 even when the game supports batch
  // import.
  json fields = json::array({{{"key", "title"},
                              {"label", "商品标题"},
                              {"required", true},
                              {"control", "input"},
                              {"options", json::array()},
                              {"modes", modes}},
                             {{"key", "screenshots"},
                              {"label", "账号截图"},
                              {"required", true},
                              {"control", "image"},
                              {"options", json::array()},
                              {"modes", {"发布页"}}}});
  json regionNames = json::array();
  for (const auto& attribute : game.value("attributes", json::array())) {
    const auto type = attribute.at("type").get<std::string>();
    // Only single-choice attributes are required. Number and text attributes carry no options, so
    // they get an empty list and the key is always present.
    fields.push_back({{"key", attribute.at("key")},
                      {"label", attribute.at("name")},
                      {"required", type == "select"},
                      {"control", controls.at(type)},
                      {"options", attribute.value("options", json::array())},
                      {"modes", modes}});
    const auto key = attribute.at("key");
    // The first matching attribute wins, because a filled regionNames blocks later ones. The
    // select test guarantees nothing about options, so at() throws if the record lacks them.
    if (regionNames.empty() && type == "select" && (key == "server" || key == "channel")) {
      regionNames = attribute.at("options");
    }
  }
  // Without a region the loop below would produce no servers. The attribute sets defined above all
  // supply one, so this serves records with other attributes.
  if (regionNames.empty()) {
    regionNames = {"官服"};
  }
  // Up to three regions; the first has three servers, the next two, the third one.
  json servers = json::array();
  // Runs on across regions instead of restarting, which keeps ids distinct within the game.
  int serial = 0;
  // The cap of 3 also keeps `3 - region` below from wrapping around, as both are unsigned.
  for (size_t region = 0; region < std::min<size_t>(3, regionNames.size()); ++region) {
    const auto regionName = regionNames[region].get<std::string>();
    // Four regions give 3 + 2 + 1 = 6 servers, the fourth region none; two regions give 3 + 2 = 5.
    for (size_t number = 1; number <= 3 - region; ++number) {
      const auto name = std::to_string(number) + "区";
      // For `pangxie` with ordinal 2 the ids run from px-2001 to at most px-2006, so the step of
      // 1000 leaves no overlap with the next game.
      servers.push_back({{"id", (platform == "pangxie" ? "px-" : "pz-") +
                                    std::to_string(ordinal * 1000 + ++serial)},
                         {"label", regionName + " " + name},
                         {"path", {regionName, name}}});
    }
  }
  // Compares by value, so 原神 with the generic set gets only 自助截图, while 王者荣耀 gets both choices.
  const bool designed = game.value("attributes", json::array()) != genericAttributes();
  const json shots = designed ? json{"官方截图", "自助截图"} : json{"自助截图"};
  return {{"fields", fields}, {"servers", servers}, {"shots", shots}};
}

// Of the current record only `attributes` survives; attributes in the body are ignored. An omitted
// setting returns to its default instead of keeping its stored value, so a writer must send each
// one it wants to hold on to.
json checkedGame(const std::string& platform, const std::string& gameId, const json& body,
                 const json& current) {
  // regex_match must cover the whole id, so an empty id, a capital letter or a hyphen is refused.
  if (platform == "pangxie" && !std::regex_match(gameId, std::regex("[a-z0-9]{1,32}"))) {
    throw bad("螃蟹的游戏编码只能是小写字母和数字：" + gameId);
  }
  if (platform == "panzhi" && !std::regex_match(gameId, std::regex("[0-9]{1,12}"))) {
    throw bad("盼之的游戏编号必须是数字：" + gameId);
  }
  if (!nonEmptyText(body.value("name", json()))) {
    throw bad("name 必须是非空文本");
  }
  json game = {
      {"gameCode", gameId},
      {"name", body.at("name")},
      {"icon", iconPath(platform, gameId)},
      {"opened", false},
      {"template", nullptr},
      {"attributes", current.is_object() ? current.at("attributes") : genericAttributes()}};
  // Null counts as absent. So a null template stays null, a null icon gives the default path, and
  // a null batchImport leaves the key out, meaning unknown.
  const auto has = [&](const char* key) { return body.contains(key) && !body.at(key).is_null(); };
  if (has("icon")) {
    if (!nonEmptyText(body.at("icon"))) {
      throw bad("icon 必须是非空文本");
    }
    game["icon"] = body.at("icon");
  }
  if (has("opened")) {
    if (!body.at("opened").is_boolean()) {
      throw bad("opened 必须是布尔值");
    }
    game["opened"] = body.at("opened");
  }
  if (has("batchImport")) {
    if (!body.at("batchImport").is_boolean()) {
      throw bad("batchImport 只能是 true、false 或 null");
    }
    game["batchImport"] = body.at("batchImport");
  }
  if (has("template")) {
    const auto& given = body.at("template");
    // is_object() must come first, because value() throws a different error on anything but an
    // object. The date is only required to be non-empty text; its format is not checked.
    if (!given.is_object() || !nonEmptyText(given.value("url", json())) ||
        !nonEmptyText(given.value("updatedAt", json()))) {
      throw bad("template 必须是 {url, updatedAt} 或 null");
    }
    game["template"] = {{"url", given.at("url")}, {"updatedAt", given.at("updatedAt")}};
  }
  return game;
}

// The result is rebuilt from known keys, so extra ones are dropped. The three lists must be
// present but may be empty.
json checkedConfig(const json& body) {
  if (!body.is_object() || !body.value("fields", json()).is_array() ||
      !body.value("servers", json()).is_array() || !body.value("shots", json()).is_array()) {
    throw bad("配置必须有 fields、servers 和 shots 三个列表");
  }
  // The controls defaultConfig can emit; a config with a name outside this list is refused.
  static const std::vector<std::string> controls = {"image", "input", "multi", "single", "text"};
  json fields = json::array();
  std::vector<std::string> keys;
  for (const auto& field : body.at("fields")) {
    if (!field.is_object() || !nonEmptyText(field.value("key", json()))) {
      throw bad("发布字段的 key 不能为空");
    }
    const auto key = field.at("key").get<std::string>();
    // Checked after the key so that the message can name the field at fault.
    if (!nonEmptyText(field.value("label", json()))) {
      throw bad("发布字段“" + key + "”的名称（label）不能为空");
    }
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
      throw bad("发布字段的 key 重复：" + key);
    }
    keys.push_back(key);
    const auto control = field.value("control", json());
    if (!control.is_string() ||
        std::find(controls.begin(), controls.end(), control.get<std::string>()) == controls.end()) {
      throw bad("发布字段“" + key + "”的控件类型无效，只能是 image、input、multi、single 或 text");
    }
    // Defaults apply only when the key is missing. An explicit null comes back as null and fails
    // the checks below.
    const auto required = field.value("required", json(false));
    const auto options = field.value("options", json::array());
    const auto modes = field.value("modes", json::array());
    if (!required.is_boolean()) {
      throw bad("发布字段“" + key + "”的 required 必须是布尔值");
    }
    if (!textList(options) || !textList(modes)) {
      throw bad("发布字段“" + key + "”的 options 和 modes 必须是非空文本的列表");
    }
    fields.push_back({{"key", key},
                      {"label", field.at("label")},
                      {"required", required},
                      {"control", control},
                      {"options", options},
                      {"modes", modes}});
  }
  json servers = json::array();
  std::vector<std::string> ids;
  for (const auto& server : body.at("servers")) {
    if (!server.is_object() || !nonEmptyText(server.value("id", json()))) {
      throw bad("区服的 id 不能为空");
    }
    const auto id = server.at("id").get<std::string>();
    // Ids are compared within this config only, not with those of other games.
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
      throw bad("区服的 id 重复：" + id);
    }
    ids.push_back(id);
    if (!nonEmptyText(server.value("label", json()))) {
      throw bad("区服“" + id + "”的名称（label）不能为空");
    }
    const auto path = server.value("path", json());
    // The list test runs first, so a missing path is refused before its size matters. Exactly two
    // entries are needed because regions reads the first as the region name.
    if (!textList(path) || path.size() != 2) {
      throw bad("区服“" + id + "”的 path 必须是 [大区名, 区服名]");
    }
    servers.push_back({{"id", id}, {"label", server.at("label")}, {"path", path}});
  }
  if (!textList(body.at("shots"))) {
    throw bad("shots 必须是非空文本的列表");
  }
  return {{"fields", fields}, {"servers", servers}, {"shots", body.at("shots")}};
}

// Expects a config that checkedConfig or defaultConfig produced, as it reads path[0] without
// testing it.
std::vector<std::string> regions(const json& config) {
  std::vector<std::string> names;
  for (const auto& server : config.at("servers")) {
    const auto name = server.at("path")[0].get<std::string>();
    // A linear search keeps first-seen order, which a sorted set would lose. Six servers in
    // regions A, A, A, B, B, C give A, B, C.
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  return names;
}

}  // namespace sandbox::catalogue
