/*
 * Checks the attribute values of an account against the definitions of its game, and replaces them
 * with the values to store. checkAttributeValues walks the submitted attributes and hands each
 * changed one to ValueCheck, which picks a check by the value type. A check returns the value to
 * store, returns null to leave the attribute out, or throws a validation error naming the
 * attribute's label.
 */
#include "game_accounts/attribute_values.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "common/text.h"
#include "common/utc_time.h"
#include "http/api_error.h"

namespace lx::game_accounts {

namespace {

using nlohmann::json;

// Texts longer than this are refused even when the definition sets no limit.
constexpr std::int64_t kLongestText = 2000;
constexpr std::int64_t kLongestImageAddress = 2048;
constexpr std::size_t kMostImages = 50;

// Writes a bound for the error message: 10.0 dumps as "10.0" and is shown as "10", while 0.5 stays
// as it is.
std::string numberText(double value) {
  std::string text = json(value).dump();
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

// Holds references to the definition and the design, so it must not outlive them; it is made and
// used within one expression below.
class ValueCheck {
 public:
  ValueCheck(const attributes::AttributeDefinition& definition, const GameDesign& design)
      : definition_(definition), design_(design) {}

  // The value to store, or null when it means "no value".
  json operator()(const json& value) const {
    const auto& kind = definition_.valueType;
    if (kind == "string") return text(value, kLongestText);
    if (kind == "image") return images(value);
    if (kind == "number") return number(value);
    if (kind == "boolean") {
      if (!value.is_boolean()) refuse("须为是或否");
      return value;
    }
    if (kind == "option") {
      if (!value.is_string()) refuse("须为一个选项");
      if (value.get<std::string>().empty()) return nullptr;
      if (!isOption(value.get<std::string>())) refuse("不是该属性的选项");
      return value;
    }
    if (kind == "option_list") return optionList(value);
    if (kind == "datetime") {
      if (!value.is_string()) refuse("须为日期时间");
      const auto time = value.get<std::string>();
      if (time.empty()) return nullptr;
      if (!parseUtc(time) && !parseDay(time)) refuse("不是有效的日期时间");
      return value;
    }
    // Reached only by a type without a branch above. A new value type needs its own branch, or its
    // values are refused.
    refuse("的类型未知，不能填写");
  }

 private:
  [[noreturn]] void refuse(const std::string& what) const {
    throw http::ApiError::validation("属性「" + definition_.label + "」" + what);
  }

  // A rule that is absent or not a whole number, such as "10" in quotes or 10.5, falls back to the
  // given default.
  std::int64_t ruleInteger(const char* name, std::int64_t otherwise) const {
    const auto it = definition_.rules.find(name);
    return it != definition_.rules.end() && it->is_number_integer() ? it->get<std::int64_t>()
                                                                    : otherwise;
  }

  json text(const json& value, std::int64_t longest) const {
    if (!value.is_string()) refuse("须为文本");
    const auto& content = value.get<std::string>();
    // Trimming only decides whether the text is blank. The length is counted on the untrimmed
    // text, which is also what gets stored, so " ab " counts as 4 characters.
    if (trimmed(content).empty()) return nullptr;
    const auto length = static_cast<std::int64_t>(characterCount(content));
    // A rule can tighten the limit but not raise it: maxLength 50 gives 50, maxLength 5000 still
    // gives 2000.
    const auto maxLength = std::min(ruleInteger("maxLength", longest), longest);
    const auto minLength = ruleInteger("minLength", 0);
    if (length > maxLength) refuse("最多 " + std::to_string(maxLength) + " 个字");
    if (length < minLength) refuse("至少 " + std::to_string(minLength) + " 个字");
    return value;
  }

  // One picture or a list of them, by address or id.
  json images(const json& value) const {
    // A single picture is wrapped in a list only for checking; the value is returned in the shape
    // it was sent.
    const json list = value.is_array() ? value : json::array({value});
    if (list.size() > kMostImages) refuse("最多 " + std::to_string(kMostImages) + " 张");
    for (const auto& item : list) {
      if (!item.is_string() || static_cast<std::int64_t>(characterCount(item.get<std::string>())) >
                                   kLongestImageAddress) {
        refuse("须为图片");
      }
    }
    return value;
  }

  json number(const json& value) const {
    if (!value.is_number()) refuse("须为数字");
    const double number = value.get<double>();
    if (!std::isfinite(number)) refuse("须为数字");
    const auto& rules = definition_.rules;
    // Compares by value, not by JSON type, so 3.0 passes as a whole number and 3.5 does not.
    if (rules.value("integer", false) && std::floor(number) != number) refuse("须为整数");
    const bool hasMin = rules.contains("min") && rules["min"].is_number();
    const bool hasMax = rules.contains("max") && rules["max"].is_number();
    // Both bounds are inclusive, and a missing one is open. With min 0 and no max, 0 passes and -1
    // is refused with the range "0 ~ +∞".
    if ((hasMin && number < rules["min"].get<double>()) ||
        (hasMax && number > rules["max"].get<double>())) {
      refuse("须在 " + (hasMin ? numberText(rules["min"].get<double>()) : std::string("-∞")) +
             " ~ " + (hasMax ? numberText(rules["max"].get<double>()) : std::string("+∞")) +
             " 之间");
    }
    return value;
  }

  json optionList(const json& value) const {
    if (!value.is_array()) refuse("须为选项列表");
    std::set<std::string> seen;
    json kept = json::array();
    for (const auto& item : value) {
      if (!item.is_string() || !isOption(item.get<std::string>())) refuse("含有不是该属性的选项");
      // Repeats are dropped without an error and the first position counts: [b, a, b] is kept as
      // [b, a]. An empty list stays an empty list, not "no value".
      if (seen.insert(item.get<std::string>()).second) kept.push_back(item);
    }
    return kept;
  }

  // Options are matched by id, not by label. An attribute with no options in the design accepts
  // none.
  bool isOption(const std::string& id) const {
    const auto options = design_.optionLabels.find(definition_.id);
    return options != design_.optionLabels.end() && options->second.contains(id);
  }

  const attributes::AttributeDefinition& definition_;
  const GameDesign& design_;
};

}  // namespace

void checkAttributeValues(GameAccount& account, const GameDesign& design, const json& before) {
  json kept = json::object();
  for (const auto& [key, value] : account.gameAttributes.items()) {
    const auto* definition = design.definition(key);
    // Keys the game's design does not define are dropped silently, not refused.
    if (definition == nullptr) continue;
    // An unchanged value is kept unchecked, so an account whose old value breaks a rule tightened
    // later can still be edited elsewhere.
    if (before.is_object() && before.contains(key) && before[key] == value) {
      kept[key] = value;
      continue;
    }
    auto checked = ValueCheck(*definition, design)(value);
    if (!checked.is_null()) kept[key] = std::move(checked);
  }
  // Assigned only after the loop, so a refused value throws with the account's attributes still as
  // they were.
  account.gameAttributes = std::move(kept);
}

}  // namespace lx::game_accounts
