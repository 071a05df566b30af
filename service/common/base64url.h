// Base64url without padding (RFC 4648 section 5), the encoding of sealed bodies and public keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lx {

std::string base64UrlEncode(std::string_view bytes);
// Nothing for text outside the alphabet, with padding, or of an impossible length.
std::optional<std::string> base64UrlDecode(std::string_view text);

}  // namespace lx
