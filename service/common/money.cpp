/*
 * Converts between decimal text and integer cents without floating point, so nothing is rounded.
 * Parsing is bounded by the 64-bit range and not by kMaxMoneyCents.
 */
#include "common/money.h"

#include <limits>

namespace lx {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int64_t> parseMoney(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  // A dot needs digits on both sides: ".5" and "5." are both refused.
  if (whole.empty() || (dot != std::string_view::npos && fraction.empty()) || fraction.size() > 2) {
    return std::nullopt;
  }

  // Accumulate as a negative number so that the most negative amount also fits.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  auto push = [&value](char c) {
    // Tests for overflow before it happens. Division rounds toward zero, which for these negative
    // numbers gives the smallest value that can still take the digit.
    if (!isDigit(c) || value < (kMin + (c - '0')) / 10) return false;
    value = value * 10 - (c - '0');
    return true;
  };
  for (char c : whole) {
    if (!push(c)) return std::nullopt;
  }
  for (std::size_t i = 0; i < 2; ++i) {
    // Missing decimals count as zeros, so the result is in cents: "100.5" pushes 1, 0, 0, 5, 0 and
    // ends at -10050, returned as 10050.
    if (!push(i < fraction.size() ? fraction[i] : '0')) return std::nullopt;
  }
  if (negative) return value;
  // The minimum has no positive counterpart, so negating it would overflow.
  if (value == kMin) return std::nullopt;
  return -value;
}

std::string moneyLimitMessage() { return "金额不能超过 " + formatMoney(kMaxMoneyCents); }

std::string formatMoney(std::int64_t cents) {
  const bool negative = cents < 0;
  // Work with the magnitude in unsigned arithmetic so that the minimum value has one too.
  const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(cents)
                                           : static_cast<std::uint64_t>(cents);
  // For -5 cents the magnitude is 5, giving 0 whole yuan and the digits 0 and 5: "-0.05".
  const std::uint64_t fraction = magnitude % 100;
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / 100);
  text += '.';
  text += static_cast<char>('0' + fraction / 10);
  text += static_cast<char>('0' + fraction % 10);
  return text;
}

}  // namespace lx
