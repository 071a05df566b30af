// SHA-256 of a text, for storing session tokens and key thumbprints.
#pragma once

#include <string>
#include <string_view>

namespace lx {

std::string sha256(std::string_view data);     // the 32 raw bytes
std::string sha256Hex(std::string_view data);  // 64 lower-case hex digits
// HMAC-SHA256 of `data` under `key` (the 32 raw bytes).
std::string hmacSha256(std::string_view key, std::string_view data);
// Bytes as lower-case hex digits.
std::string lowerHex(std::string_view bytes);

// Compares two texts in a time that does not depend on where they differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace lx
