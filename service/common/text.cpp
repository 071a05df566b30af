/*
 * Small text helpers that do not depend on the locale. Characters are counted by their first bytes
 * without checking that the UTF-8 is valid.
 */
#include "common/text.h"

#include <charconv>

namespace lx {

std::size_t characterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++count;  // every byte but continuation bytes starts a character
  }
  return count;
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return std::string(text.substr(first, last - first + 1));
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not fit, so "12a" fails on last != end; a
  // number beyond 64 bits fails on error.
  if (text.empty() || error != std::errc() || last != end) return std::nullopt;
  return value;
}

}  // namespace lx
