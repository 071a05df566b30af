/*
 * Checks the bodies of attribute design calls while merging them into a record. The apply
 * functions take the stored or new record, and small readers return either the checked value sent
 * or the current one, so one path serves creating and updating. Fields are assigned one after
 * another, so a throw can leave the record half changed and the caller must not save it then.
 */
#include "attributes/attribute_forms.h"

#include <algorithm>

#include "common/text.h"
#include "http/api_error.h"

namespace lx::attributes {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxCodeLength = 64;
// The limit is also written out in the message label() throws, so the two change together.
constexpr std::size_t kMaxLabelLength = 100;
constexpr std::size_t kMaxTextLength = 500;
constexpr std::int64_t kMaxSortOrder = 1'000'000'000;

// Plain ASCII ranges, so the result does not depend on the locale and the bytes of a Chinese
// character never count as letters.
bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// An absent member keeps the current label, but a new record has none and is refused. A member
// sent empty is refused even when a label is stored.
std::string label(const http::JsonBody& body, std::string_view name, std::string_view what,
                  const std::string& current) {
  if (!body.has(name)) {
    if (current.empty()) throw http::ApiError::validation("请填写" + std::string(what));
    return current;
  }
  auto value = body.text(name).value_or("");
  if (value.empty()) throw http::ApiError::validation("请填写" + std::string(what));
  if (characterCount(value) > kMaxLabelLength) {
    throw http::ApiError::validation(std::string(what) + "最多 100 个字");
  }
  return value;
}

// Tells absent from cleared: a missing member keeps the current text, while one that is present
// but yields no text empties it.
std::string text(const http::JsonBody& body, std::string_view name, const std::string& current) {
  auto value = body.text(name);
  if (!value) return body.has(name) ? std::string() : current;
  if (characterCount(*value) > kMaxTextLength) throw http::ApiError::validation("内容过长");
  return *value;
}

// The range check also covers the current value when none is sent. Both ends, 0 and 1000000000,
// are allowed.
std::int64_t sortOrder(const http::JsonBody& body, std::int64_t current) {
  const auto value = body.integer("sortOrder").value_or(current);
  if (value < 0 || value > kMaxSortOrder) {
    throw http::ApiError::validation("排序须为 0 到 1000000000 之间的整数");
  }
  return value;
}

// On an update, a code equal to the stored one passes, so a client may send the whole record back;
// only a different code is refused.
std::string code(const http::JsonBody& body, const std::string& current, bool creating) {
  if (!creating) {
    if (const auto sent = body.text("code"); sent && *sent != current) {
      throw http::ApiError::validation("编码保存后不可修改");
    }
    return current;
  }
  // A missing code becomes empty here and fails validCode().
  auto value = body.text("code").value_or("");
  if (!validCode(value)) {
    throw http::ApiError::validation(
        "编码须为 1 到 64 个字符，以字母或数字开头，只含字母、数字、下划线和短横线");
  }
  return value;
}

// {min, max, minLength, maxLength, integer}; other members are dropped.
json readRules(const json& rules) {
  if (!rules.is_object()) throw http::ApiError::validation("规则格式不正确");
  json kept = json::object();
  for (const auto* name : {"min", "max"}) {
    if (rules.contains(name) && !rules[name].is_null()) {
      if (!rules[name].is_number())
        throw http::ApiError::validation("规则的最小值和最大值须为数字");
      kept[name] = rules[name];
    }
  }
  for (const auto* name : {"minLength", "maxLength"}) {
    if (rules.contains(name) && !rules[name].is_null()) {
      // The JSON type is tested, not just the value, so 5 passes and 5.0 is refused.
      if (!rules[name].is_number_integer() || rules[name].get<std::int64_t>() < 0) {
        throw http::ApiError::validation("长度限制须为不小于 0 的整数");
      }
      kept[name] = rules[name];
    }
  }
  if (rules.contains("integer") && !rules["integer"].is_null()) {
    if (!rules["integer"].is_boolean()) throw http::ApiError::validation("规则格式不正确");
    // Only true is kept: false and an absent member are stored alike, as no "integer" rule.
    if (rules["integer"].get<bool>()) kept["integer"] = true;
  }
  // Bounds are compared only when both were sent, and equal ones pass: min 5 with max 5 is fine,
  // min 10 with max 3 throws.
  if (kept.contains("min") && kept.contains("max") &&
      kept["min"].get<double>() > kept["max"].get<double>()) {
    throw http::ApiError::validation("最小值不能大于最大值");
  }
  if (kept.contains("minLength") && kept.contains("maxLength") &&
      kept["minLength"].get<std::int64_t>() > kept["maxLength"].get<std::int64_t>()) {
    throw http::ApiError::validation("最小长度不能大于最大长度");
  }
  return kept;
}

}  // namespace

// The length is counted in bytes, which equals characters because only ASCII passes. "rank_1" is
// valid, "_rank" is not.
bool validCode(std::string_view code) {
  if (code.empty() || code.size() > kMaxCodeLength || !isAlnum(code.front())) return false;
  return std::all_of(code.begin(), code.end(),
                     [](char c) { return isAlnum(c) || c == '_' || c == '-'; });
}

void applyGroup(AttributeGroup& group, const http::JsonBody& body) {
  group.name = label(body, "name", "分组名称", group.name);
  group.sortOrder = sortOrder(body, group.sortOrder);
  group.enabled = body.flag("enabled").value_or(group.enabled);
}

void applyDefinition(AttributeDefinition& d, const http::JsonBody& body, bool creating) {
  d.code = code(body, d.code, creating);
  d.label = label(body, "label", "字段名称", d.label);
  d.groupId = text(body, "groupId", d.groupId);
  // Creating without a control type sets an empty one, which valueTypeOf() does not know, so it is
  // refused below. An update without it keeps the stored type.
  if (body.has("controlType") || creating) {
    d.controlType = body.text("controlType").value_or("");
  }
  const auto valueType = valueTypeOf(d.controlType);
  if (!valueType) throw http::ApiError::validation("控件类型不正确");
  if (const auto sent = body.text("valueType"); sent && !sent->empty() && *sent != *valueType) {
    throw http::ApiError::validation("值类型与控件类型不一致");
  }
  // The value type is always derived from the control type; a sent one can only confirm it. A
  // "switch" sent with "string" is refused, with "boolean" or an empty text accepted.
  d.valueType = std::string(*valueType);
  // Sent rules replace the stored set as a whole, so a bound left out of them is gone.
  if (const auto* rules = body.member("rules")) d.rules = readRules(*rules);
  d.unit = text(body, "unit", d.unit);
  d.helpText = text(body, "helpText", d.helpText);
  d.sortOrder = sortOrder(body, d.sortOrder);
  d.enabled = body.flag("enabled").value_or(d.enabled);
  d.requiredOnIntake = body.flag("requiredOnIntake").value_or(d.requiredOnIntake);
  d.requiredOnListing = body.flag("requiredOnListing").value_or(d.requiredOnListing);
  d.isPublic = body.flag("isPublic").value_or(d.isPublic);
  d.filterable = body.flag("filterable").value_or(d.filterable);
  // Tested on the merged record: changing a field already stored as public to an image is refused
  // even if the body never mentions isPublic.
  if (d.valueType == "image" && d.isPublic)
    throw http::ApiError::validation("图片字段不能对外展示");
  if ((d.valueType == "image" || d.valueType == "datetime") && d.filterable) {
    throw http::ApiError::validation("图片和日期时间字段不能用于库存筛选");
  }
}

void applyOption(AttributeOption& option, const http::JsonBody& body, bool creating) {
  option.code = code(body, option.code, creating);
  option.label = label(body, "label", "选项名称", option.label);
  option.category = text(body, "category", option.category);
  option.sortOrder = sortOrder(body, option.sortOrder);
  option.enabled = body.flag("enabled").value_or(option.enabled);
}

}  // namespace lx::attributes
