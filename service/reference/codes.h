// Codes of catalogue records: upper-case letters and digits. An empty code is derived from the
// name: ASCII letters and digits are kept (upper-cased) and each Chinese character gives the
// initial of its pinyin ("三角洲行动" -> "SJZXD", "QQ登录" -> "QQDL").
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lx::reference {

// 1 to `maxLength` ASCII upper-case letters or digits.
bool validCode(std::string_view code, std::size_t maxLength);

// The code derived from a name, cut to `maxLength`; empty when the name gives no letters.
std::string codeFromName(std::string_view name, std::size_t maxLength);

// `base` when free, else `base` followed by 2, 3, … (cut to fit `maxLength`); `fallback` stands
// in for an empty base.
std::string freeCode(std::string base, std::string_view fallback, std::size_t maxLength,
                     const std::function<bool(const std::string&)>& taken);

}  // namespace lx::reference
