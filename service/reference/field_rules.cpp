/*
 * Reads members of a JSON body for the handlers that create and update records. A value that
 * breaks a rule ends in a thrown API error, so callers receive only values that passed. Text
 * limits go through characterCount, not the byte size, so Chinese text isn't cut short by its
 * encoding.
 */
#include "reference/field_rules.h"

#include "common/text.h"
#include "http/api_error.h"

namespace lx::reference {

namespace {

void checkLength(const std::string& text, std::string_view label, std::size_t maxCharacters) {
  if (characterCount(text) > maxCharacters) {
    throw http::ApiError::validation(std::string(label) + "最多 " + std::to_string(maxCharacters) +
                                     " 个字");
  }
}

}  // namespace

std::string requiredText(const http::JsonBody& body, std::string_view member,
                         std::string_view label, std::size_t maxCharacters) {
  auto text = body.text(member).value_or("");
  if (text.empty()) throw http::ApiError::validation("请填写" + std::string(label));
  checkLength(text, label, maxCharacters);
  return text;
}

std::string textOr(const http::JsonBody& body, std::string_view member, std::string_view label,
                   std::size_t maxCharacters, std::string current) {
  auto text = body.text(member);
  // Only a missing value keeps the current text; an empty string passes the length check and
  // replaces it.
  if (!text) return current;
  checkLength(*text, label, maxCharacters);
  return std::move(*text);
}

nlohmann::json platformFlagsOr(const http::JsonBody& body, std::string_view member,
                               nlohmann::json current) {
  const auto* value = body.member(member);
  if (value == nullptr) return current;
  if (!value->is_object()) http::throwMalformedMember(member);
  for (const auto& [code, supported] : value->items()) {
    // Only true and false count as values, so 1 or "true" is refused. The 32 is a limit in bytes
    // on the platform code.
    if (!supported.is_boolean() || code.empty() || code.size() > 32) {
      http::throwMalformedMember(member);
    }
  }
  // The given map replaces the current one as a whole: platforms left out of it aren't carried
  // over.
  return *value;
}

}  // namespace lx::reference
