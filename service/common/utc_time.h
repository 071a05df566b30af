// UTC timestamps as ISO-8601 text, the form every date takes on the wire and in the store.
#pragma once

#include <chrono>
#include <string>

namespace lx {

// "2024-05-01T08:30:00.123Z" (millisecond precision, always UTC).
std::string formatUtc(std::chrono::system_clock::time_point time);

inline std::string utcNow() { return formatUtc(std::chrono::system_clock::now()); }

}  // namespace lx
