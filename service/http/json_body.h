// Reading the members of a JSON object body with their types checked: an absent or null member
// reads as nothing, a member of another type is refused with 400 VALIDATION_ERROR.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lx::http {

class JsonBody {
 public:
  // Throws ApiError 400 when `body` is not an object.
  explicit JsonBody(const nlohmann::json& body);
  // It keeps a reference: a temporary would be gone before the first read.
  explicit JsonBody(nlohmann::json&& body) = delete;

  bool has(std::string_view name) const;
  // Texts are trimmed of ASCII white space.
  std::optional<std::string> text(std::string_view name) const;
  // Texts as sent (passwords).
  std::optional<std::string> rawText(std::string_view name) const;
  std::optional<bool> flag(std::string_view name) const;
  std::optional<std::int64_t> integer(std::string_view name) const;
  std::optional<std::vector<std::string>> texts(std::string_view name) const;
  // The member as it is (nothing when absent or null).
  const nlohmann::json* member(std::string_view name) const;

 private:
  const nlohmann::json& body_;
};

// 400 VALIDATION_ERROR "字段 {name} 格式不正确".
[[noreturn]] void throwMalformedMember(std::string_view name);

}  // namespace lx::http
