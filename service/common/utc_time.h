// UTC timestamps as ISO-8601 text, the form every date takes on the wire and in the store.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lx {

// "2024-05-01T08:30:00.123Z" (millisecond precision, always UTC).
std::string formatUtc(std::chrono::system_clock::time_point time);

// An ISO-8601 date and time: seconds and fraction optional, a zone ("Z" or an offset such as
// "+08:00") required. Nothing for any other text or an impossible date.
std::optional<std::chrono::system_clock::time_point> parseUtc(std::string_view text);

// Calendar days ("2024-05-01"), counted in UTC like every stored time.
using Day = std::chrono::sys_days;

// Exactly "YYYY-MM-DD" naming a real date; nothing for any other text.
std::optional<Day> parseDay(std::string_view text);
std::string formatDay(Day day);
inline Day dayOf(std::chrono::system_clock::time_point time) {
  return std::chrono::floor<std::chrono::days>(time);
}

}  // namespace lx
