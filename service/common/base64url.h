// Base64url without padding (RFC 4648 section 5), the encoding of sealed bodies and public keys;
// and standard base64 with padding (section 4), the encoding of data URLs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lx {

std::string base64UrlEncode(std::string_view bytes);
// Nothing for text outside the alphabet, with padding, or of an impossible length.
std::optional<std::string> base64UrlDecode(std::string_view text);

std::string base64Encode(std::string_view bytes);
// Nothing for text outside the standard alphabet, with wrong padding, or of an impossible length.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace lx
