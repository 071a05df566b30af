// Money text: whatever parses must format back to text that parses to the same cents.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/money.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto cents = lx::parseMoney(text);
  if (!cents) return 0;
  const auto again = lx::parseMoney(lx::formatMoney(*cents));
  if (!again || *again != *cents) __builtin_trap();
  return 0;
}
