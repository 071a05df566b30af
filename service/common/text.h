// Small text rules shared by validators: UTF-8 character counts and trimming.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lx {

// Characters (Unicode code points) of valid UTF-8 text.
std::size_t characterCount(std::string_view utf8);

// Without leading and trailing ASCII white space.
std::string trimmed(std::string_view text);

}  // namespace lx
