/*
 * Reads typed members out of a JSON object. The constructor refuses anything but an object, which
 * lets member search by name without checking again. The typed readers go through member, so
 * absent and null look the same to them, and a wrong type ends in throwMalformedMember. Nothing is
 * converted between kinds: the text "3" is not accepted as an integer.
 */
#include "http/json_body.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/text.h"
#include "http/api_error.h"

namespace lx::http {

void throwMalformedMember(std::string_view name) {
  throw ApiError::validation("字段 " + std::string(name) + " 格式不正确");
}

JsonBody::JsonBody(const nlohmann::json& body) : body_(body) {
  if (!body_.is_object()) throw ApiError::validation("请求内容须为 JSON 对象");
}

// The pointer refers into the caller's JSON, so it must not outlive that body or a change to it.
const nlohmann::json* JsonBody::member(std::string_view name) const {
  const auto it = body_.find(name);
  if (it == body_.end() || it->is_null()) return nullptr;
  return &*it;
}

bool JsonBody::has(std::string_view name) const { return member(name) != nullptr; }

std::optional<std::string> JsonBody::text(std::string_view name) const {
  const auto* value = member(name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) throwMalformedMember(name);
  // Text of white space alone becomes an empty string, not nothing, so callers that need content
  // must test for both.
  return trimmed(value->get_ref<const std::string&>());
}

std::optional<std::string> JsonBody::rawText(std::string_view name) const {
  const auto* value = member(name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) throwMalformedMember(name);
  return value->get<std::string>();
}

std::optional<bool> JsonBody::flag(std::string_view name) const {
  const auto* value = member(name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) throwMalformedMember(name);
  return value->get<bool>();
}

std::optional<std::int64_t> JsonBody::integer(std::string_view name) const {
  const auto* value = member(name);
  if (value == nullptr) return std::nullopt;
  // Unsigned is tested first because is_number_integer is also true for unsigned numbers.
  if (value->is_number_unsigned()) {
    // Above the signed range an unsigned number would wrap to a negative one.
    const auto number = value->get<std::uint64_t>();
    // A larger number leaves the branches and reaches the throw at the end.
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(number);
    }
  } else if (value->is_number_integer()) {
    return value->get<std::int64_t>();
  } else if (value->is_number_float()) {
    // Whole numbers written as 3.0 or 1e3 are integers too; beyond ±2^53 a double no longer
    // holds every integer, and converting one outside the int64 range is undefined.
    constexpr double kExact = 9007199254740992.0;  // 2^53
    const double number = value->get<double>();
    // 3.0 gives 3, while 3.5 and 1e300 are refused. The finite and range tests keep the cast below
    // defined.
    if (std::isfinite(number) && std::abs(number) <= kExact && std::trunc(number) == number) {
      return static_cast<std::int64_t>(number);
    }
  }
  // Declared [[noreturn]], so no return value is needed after it.
  throwMalformedMember(name);
}

// An empty array gives an empty list, unlike an absent member. Elements are not trimmed, and a
// null element is refused like any other that is not text.
std::optional<std::vector<std::string>> JsonBody::texts(std::string_view name) const {
  const auto* value = member(name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_array()) throwMalformedMember(name);
  std::vector<std::string> list;
  for (const auto& element : *value) {
    if (!element.is_string()) throwMalformedMember(name);
    list.push_back(element.get<std::string>());
  }
  return list;
}

}  // namespace lx::http
