// Small text rules shared by validators: UTF-8 character counts, trimming, whole numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lx {

// Characters (Unicode code points) of valid UTF-8 text.
std::size_t characterCount(std::string_view utf8);

// Without leading and trailing ASCII white space.
std::string trimmed(std::string_view text);

// A whole decimal number written alone ("12", "-3"); nothing for anything else.
std::optional<std::int64_t> wholeNumber(std::string_view text);

}  // namespace lx
