// Money amounts: integer cents inside the service, decimal yuan text ("100.00") on the wire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lx {

// Parses decimal yuan text with at most two decimals ("100", "100.5", "-3.20") into cents.
// Returns nothing for anything else: empty text, signs other than a leading '-', exponents,
// spaces, more than two decimals, or a value outside the 64-bit range.
std::optional<std::int64_t> parseMoney(std::string_view text);

// Formats cents as decimal yuan text with exactly two decimals ("100.00", "-0.05").
std::string formatMoney(std::int64_t cents);

}  // namespace lx
