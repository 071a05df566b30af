// What a game record may hold: its pictures, the settings of the fixed account fields and its
// account types.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lx::reference {

struct PictureRule {
  std::vector<std::string_view> mediaTypes;  // of data URLs
  std::size_t maxBytes;
  unsigned maxSide;  // 0: only the general picture limits
  const char* typeMessage;
  const char* sizeMessage;
};

// The game icon: PNG or JPEG up to 2 MiB; the default cover: PNG, JPEG or WebP up to 5 MiB.
const PictureRule& iconRule();
const PictureRule& coverRule();

// The picture to keep: empty (no picture), the stored one sent back unchanged (`current`), or a
// base64 data URL of an allowed type whose bytes are that type (its header decodes) within the
// size and sides; answered as a data URL of the type found in the bytes. Anything else (another
// address, SVG, HTML, bytes of another kind) throws ApiError 400.
std::string checkedPicture(const std::string& picture, const PictureRule& rule,
                           const std::string& current);

// The keys of the fixed account fields that a game's field settings may name.
const std::vector<std::string_view>& fixedFieldKeys();

// Checks and normalises {key: {required, visible}}: only known keys; a required field is
// visible; fields that can never be required are not.
nlohmann::json normalizedFieldSettings(const nlohmann::json& settings);

// Checks and normalises the ordered account types: names trimmed, 1 to 32 characters and
// unique; codes 1 to 16 upper-case letters or digits and unique (an empty code is derived from
// the name); `enabled` (default true), `sortOrder` (default the position) and `platforms`.
nlohmann::json normalizedAccountTypes(const nlohmann::json& types);

}  // namespace lx::reference
