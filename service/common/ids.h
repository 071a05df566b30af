// Opaque random identifiers.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace lx {

// A UUID version 7 in its lower-case text form: a millisecond timestamp followed by random
// bits, so that ids sort roughly by creation time and cannot be guessed.
std::string newId();
std::string newId(std::chrono::system_clock::time_point now);

// `bytes` random bytes from the system's cryptographic generator as lower-case hex text.
std::string randomHex(std::size_t bytes);

}  // namespace lx
