/*
 * Converts bytes to and from base64 text, with the URL alphabet as the one real codec. The
 * standard form is built on it by swapping two characters and handling the padding, so both
 * decoders share the same strictness.
 */
#include "common/base64url.h"

#include <array>
#include <cstdint>

namespace lx {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The inverse of kAlphabet, with -1 for bytes outside it. The loop stops at 64 to leave out the
// terminating zero.
constexpr std::array<std::int16_t, 256> decodeTable() {
  std::array<std::int16_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int16_t>(i);
  return table;
}

constexpr auto kDecode = decodeTable();

}  // namespace

std::string base64UrlEncode(std::string_view bytes) {
  std::string text;
  // The exact length, 4/3 rounded up: 1 byte gives 2 characters, 2 give 3, 3 give 4.
  text.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                   static_cast<unsigned char>(bytes[i + 2]);
    text += kAlphabet[n >> 18 & 63];
    text += kAlphabet[n >> 12 & 63];
    text += kAlphabet[n >> 6 & 63];
    text += kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits: "M" (0x4D) gives 19 and 16, so "TQ".
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    text += kAlphabet[n >> 18 & 63];
    text += kAlphabet[n >> 12 & 63];
    if (rest == 2) text += kAlphabet[n >> 6 & 63];
  }
  return text;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
  // One character left over carries 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    const int value = kDecode[static_cast<unsigned char>(c)];
    if (value < 0) return std::nullopt;
    buffer = buffer << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Bits already written stay in the buffer above the pending ones, and the mask cuts them
      // off. For "TQ" the buffer is 0x4D0 with 4 bits pending, which gives 0x4D.
      bytes += static_cast<char>(buffer >> bits & 0xff);
    }
  }
  // The unused low bits of the last character must be zero (one text per byte string).
  if ((buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  return bytes;
}

std::string base64Encode(std::string_view bytes) {
  std::string text = base64UrlEncode(bytes);
  for (char& c : text) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  while (text.size() % 4 != 0) text += '=';
  return text;
}

std::optional<std::string> base64Decode(std::string_view text) {
  std::string url(text);
  while (!url.empty() && url.back() == '=') url.pop_back();
  // The length is checked with its padding: "TQ==" passes, "TQ" and "TWFu====" do not. A '='
  // further inside is left in and refused by the decoder.
  if (text.size() % 4 != 0 || text.size() - url.size() > 2) return std::nullopt;
  for (char& c : url) {
    if (c == '+') {
      c = '-';
    } else if (c == '/') {
      c = '_';
    } else if (c == '-' || c == '_') {
      return std::nullopt;  // the URL alphabet is not this one
    }
  }
  return base64UrlDecode(url);
}

}  // namespace lx
