/*
 * Checks and normalises the parts of a game record that arrive as free-form input. Pictures pass
 * from cheap text checks to a real decode and are rebuilt from the decoded result. Field settings
 * and account types are copied member by member into new JSON, so unknown members of an entry
 * don't reach the stored record. Violations are thrown as API errors, and the inputs themselves
 * are never changed.
 */
#include "reference/game_rules.h"

#include <algorithm>
#include <set>

#include "common/text.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "reference/codes.h"
#include "screenshots/picture_check.h"

namespace lx::reference {

namespace {

using nlohmann::json;

constexpr std::size_t kAccountTypeCodeLength = 16;

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the end of the text, so a text shorter than the prefix compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// Bytes that a base64 text of this length decodes to.
std::size_t decodedSize(std::string_view base64) {
  // The size follows from the length alone: "TWE=" has one padding sign and three characters left,
  // giving (3 + 1) / 4 * 3 - 1 = 2 bytes.
  std::size_t padding = 0;
  while (!base64.empty() && base64.back() == '=') {
    base64.remove_suffix(1);
    ++padding;
  }
  return (base64.size() + padding) / 4 * 3 - padding;
}

// Tests the alphabet only; the caller checks that the length is a multiple of four.
bool base64Text(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
  });
}

}  // namespace

const PictureRule& iconRule() {
  // The type and size messages are the same text because it names both limits; coverRule has one
  // message for each.
  static const PictureRule rule{{"image/png", "image/jpeg"},
                                2097152,
                                4096,
                                "请选择2MiB以内的PNG或JPEG图片",
                                "请选择2MiB以内的PNG或JPEG图片"};
  return rule;
}

const PictureRule& coverRule() {
  // The 0 for the longest side switches off the side test in checkedPicture.
  static const PictureRule rule{{"image/png", "image/jpeg", "image/webp"},
                                5242880,
                                0,
                                "请选择PNG、JPEG或WebP图片",
                                "图片超过5MiB，无法上传"};
  return rule;
}

std::string checkedPicture(const std::string& picture, const PictureRule& rule,
                           const std::string& current) {
  // Returning before any parsing lets a stored value survive an update that sends it back, even if
  // it isn't a data URL or wouldn't pass the present rule.
  if (picture.empty() || picture == current) return picture;
  if (!startsWith(picture, "data:")) throw http::ApiError::validation(rule.typeMessage);
  const auto comma = picture.find(',');
  if (comma == std::string::npos) throw http::ApiError::validation(rule.typeMessage);
  // In "data:image/png;base64,AAAA" the comma is at index 21, so the header is the 16 characters
  // "image/png;base64". The prefix test above guarantees that the comma comes at 5 or later.
  const std::string_view header = std::string_view(picture).substr(5, comma - 5);
  const auto semicolon = header.find(';');
  // The rest must be exactly ";base64", so a header with further parameters, such as a charset, is
  // refused.
  if (semicolon == std::string_view::npos || header.substr(semicolon) != ";base64") {
    throw http::ApiError::validation(rule.typeMessage);
  }
  const auto mediaType = header.substr(0, semicolon);
  if (std::find(rule.mediaTypes.begin(), rule.mediaTypes.end(), mediaType) ==
      rule.mediaTypes.end()) {
    throw http::ApiError::validation(rule.typeMessage);
  }
  const std::string_view payload = std::string_view(picture).substr(comma + 1);
  if (payload.empty() || payload.size() % 4 != 0 || !base64Text(payload)) {
    throw http::ApiError::validation(rule.typeMessage);
  }
  // Done before checkPicture, so an oversized picture is refused by arithmetic without being
  // decoded.
  if (decodedSize(payload) > rule.maxBytes) throw http::ApiError::validation(rule.sizeMessage);
  screenshots::CheckedPicture checked;
  try {
    checked = screenshots::checkPicture(payload, mediaType);
  } catch (const http::ApiError&) {
    // The caller sees the rule's own message in place of the general one. Exceptions of other
    // types pass through unchanged.
    throw http::ApiError::validation(rule.typeMessage);
  }
  if (rule.maxSide > 0 && (checked.width > rule.maxSide || checked.height > rule.maxSide)) {
    throw http::ApiError::validation("图片宽高不能超过" + std::to_string(rule.maxSide) + "像素");
  }
  // Built from the checked result and not from the input, so the stored media type is the one
  // found in the bytes, whatever the sender declared.
  return "data:" + checked.mimeType + ";base64," + checked.data;
}

const std::vector<std::string_view>& fixedFieldKeys() {
  static const std::vector<std::string_view> keys = {"uid",
                                                     "password",
                                                     "realNameStatus",
                                                     "boundPhone",
                                                     "sellerPhone",
                                                     "costPrice",
                                                     "sellingPrice",
                                                     "negotiable",
                                                     "recoveryEmployeeId",
                                                     "recoveryChannelId",
                                                     "recoveryPaidAt",
                                                     "rebindAt",
                                                     "distributionTagId",
                                                     "tagIds",
                                                     "productTitle",
                                                     "productDescription",
                                                     "notes"};
  return keys;
}

json normalizedFieldSettings(const json& settings) {
  if (!settings.is_object()) http::throwMalformedMember("fieldSettings");
  const auto& keys = fixedFieldKeys();
  json normalized = json::object();
  for (const auto& [key, value] : settings.items()) {
    // An unknown key refuses the whole settings object instead of being dropped silently.
    if (std::find(keys.begin(), keys.end(), key) == keys.end() || !value.is_object()) {
      http::throwMalformedMember("fieldSettings");
    }
    const http::JsonBody entry(value);
    // These two ignore a `required` that was sent: {required: true, visible: false} becomes false
    // and false for them, but true and true for another key.
    const bool neverRequired = key == "negotiable" || key == "rebindAt";
    const bool required = !neverRequired && entry.flag("required").value_or(false);
    const bool visible = required || entry.flag("visible").value_or(true);
    // Both flags are written out even when they come from defaults. Keys missing from the input
    // stay missing.
    normalized[key] = {{"required", required}, {"visible", visible}};
  }
  return normalized;
}

json normalizedAccountTypes(const json& types) {
  if (!types.is_array()) http::throwMalformedMember("accountTypes");
  std::set<std::string> names;
  std::set<std::string> codes;
  json normalized = json::array();
  // Given codes first, so that a derived code never takes one that is named explicitly.
  for (const auto& type : types) {
    // This pass also proves that each entry is an object, which the second pass relies on.
    if (!type.is_object()) http::throwMalformedMember("accountTypes");
    const auto code = http::JsonBody(type).text("code").value_or("");
    if (code.empty()) continue;
    if (!validCode(code, kAccountTypeCodeLength)) {
      throw http::ApiError::validation("编码为 1～16 位大写字母或数字，留空自动生成");
    }
    if (!codes.insert(code).second) throw http::ApiError::validation("账号类型编码不能重复");
  }
  // Counts every entry, including those with their own `sortOrder`, so the default is the index in
  // the array: the third entry without one gets 2.
  std::int64_t position = 0;
  for (const auto& type : types) {
    const http::JsonBody body(type);
    const auto name = body.text("name").value_or("");
    if (name.empty()) throw http::ApiError::validation("请填写名称");
    if (characterCount(name) > 32) throw http::ApiError::validation("最多 32 个字");
    if (!names.insert(name).second) throw http::ApiError::validation("账号类型名称不能重复");
    auto code = body.text("code").value_or("");
    if (code.empty()) {
      // If another entry claims "QQ", a type named "QQ" without a code gets "QQ2". A name that
      // yields no letters or digits starts from "T", then "T2".
      code = freeCode(codeFromName(name, kAccountTypeCodeLength), "T", kAccountTypeCodeLength,
                      [&](const std::string& candidate) { return codes.count(candidate) > 0; });
      // Recorded at once, so that the next derived code avoids this one too.
      codes.insert(code);
    }
    // Stays an empty object when no platforms are given, so the member is present in each
    // normalised entry.
    json platforms = json::object();
    if (const auto* given = body.member("platforms")) {
      if (!given->is_object()) http::throwMalformedMember("platforms");
      for (const auto& [platform, supported] : given->items()) {
        if (!supported.is_boolean()) http::throwMalformedMember("platforms");
        platforms[platform] = supported;
      }
    }
    normalized.push_back({{"code", code},
                          {"name", name},
                          {"enabled", body.flag("enabled").value_or(true)},
                          {"sortOrder", body.integer("sortOrder").value_or(position)},
                          {"platforms", platforms}});
    ++position;
  }
  return normalized;
}

}  // namespace lx::reference
