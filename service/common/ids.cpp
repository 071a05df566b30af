#include "common/ids.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "common/clock.h"

namespace lx {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void fillRandom(unsigned char* out, std::size_t size) {
  if (RAND_bytes(out, static_cast<int>(size)) != 1) {
    throw std::runtime_error("the system random generator failed");
  }
}

void appendHex(std::string& text, unsigned char byte) {
  text += kHexDigits[byte >> 4];
  text += kHexDigits[byte & 0x0f];
}

}  // namespace

// The time in an id only keeps ids roughly in creation order (index locality); it is never read
// back as a time, so it comes from the system clock rather than the service's clock.
std::string newId() { return newId(systemClock()()); }

std::string newId(std::chrono::system_clock::time_point now) {
  std::array<unsigned char, 16> bytes{};
  fillRandom(bytes.data(), bytes.size());
  const auto millis = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
  for (int i = 0; i < 6; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(millis >> (8 * (5 - i)));
  }
  bytes[6] = static_cast<unsigned char>(0x70 | (bytes[6] & 0x0f));  // version 7
  bytes[8] = static_cast<unsigned char>(0x80 | (bytes[8] & 0x3f));  // RFC 9562 variant

  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    appendHex(text, bytes[i]);
  }
  return text;
}

std::string randomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  fillRandom(reinterpret_cast<unsigned char*>(raw.data()), raw.size());
  std::string text;
  text.reserve(bytes * 2);
  for (char c : raw) appendHex(text, static_cast<unsigned char>(c));
  return text;
}

}  // namespace lx
