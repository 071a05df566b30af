// Money amounts: integer cents inside the service, decimal yuan text ("100.00") on the wire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lx {

// The largest amount the service stores or computes: 99 999 999.99 yuan. Sums over any
// realistic inventory stay far inside 64 bits under this bound.
inline constexpr std::int64_t kMaxMoneyCents = 9'999'999'999;

// "金额不能超过 99999999.99"
std::string moneyLimitMessage();

// Parses decimal yuan text with at most two decimals ("100", "100.5", "-3.20") into cents.
// Returns nothing for anything else: empty text, signs other than a leading '-', exponents,
// spaces, more than two decimals, or a value outside the 64-bit range.
std::optional<std::int64_t> parseMoney(std::string_view text);

// Formats cents as decimal yuan text with exactly two decimals ("100.00", "-0.05").
std::string formatMoney(std::int64_t cents);

}  // namespace lx
