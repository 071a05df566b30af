/*
 * Converts days and times to and from fixed ISO-8601 forms. The parsers walk the text with one
 * position that digits and skip advance only on success; readDate is built from these two and
 * shared by parseDay and parseUtc. Both demand that the position ends at the end of the text, so
 * trailing characters are refused.
 */
#include "common/utc_time.h"

#include <cstdio>
#include <ctime>

namespace lx {

namespace {

// Reads `count` decimal digits at `at`, moving past them.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
  // The whole field must fit before a character is read, so the loop needs no bounds check.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += count;
  return value;
}

bool skip(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// Reads a real calendar date `YYYY-MM-DD` at `at`, moving past it.
std::optional<std::chrono::year_month_day> readDate(std::string_view text, std::size_t& at) {
  using namespace std::chrono;
  const auto y = digits(text, at, 4);
  if (!y || !skip(text, at, '-')) return std::nullopt;
  const auto m = digits(text, at, 2);
  if (!m || !skip(text, at, '-')) return std::nullopt;
  const auto d = digits(text, at, 2);
  if (!d) return std::nullopt;
  const year_month_day date{year(*y) / static_cast<unsigned>(*m) / static_cast<unsigned>(*d)};
  // Digits alone can name an impossible date: 2023-02-29 is refused here, as is month 13.
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace

std::optional<Day> parseDay(std::string_view text) {
  using namespace std::chrono;
  std::size_t at = 0;
  const auto date = readDate(text, at);
  if (!date || at != text.size()) return std::nullopt;
  return sys_days(*date);
}

std::string formatDay(Day day) {
  const std::chrono::year_month_day date(day);
  char text[16];
  // The zero padding gives every field a fixed width, so for years 0 to 9999 the texts sort in
  // date order.
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string formatUtc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto millis = duration_cast<milliseconds>(time.time_since_epoch()).count();
  auto seconds = static_cast<std::time_t>(millis / 1000);
  auto fraction = static_cast<int>(millis % 1000);
  // Division rounds toward zero, so a time before 1970 leaves a negative remainder. For -1 ms,
  // seconds is 0 and fraction -1; they become -1 and 999, which prints as 23:59:59.999 on
  // 1969-12-31.
  if (fraction < 0) {
    fraction += 1000;
    seconds -= 1;
  }
  std::tm parts{};
  // gmtime_r fills a local struct, while gmtime would share one between threads.
  gmtime_r(&seconds, &parts);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                fraction);
  return text;
}

std::optional<std::chrono::system_clock::time_point> parseUtc(std::string_view text) {
  using namespace std::chrono;
  std::size_t at = 0;
  const auto date = readDate(text, at);
  if (!date || !skip(text, at, 'T')) return std::nullopt;
  const auto hour = digits(text, at, 2);
  if (!hour || !skip(text, at, ':')) return std::nullopt;
  const auto minute = digits(text, at, 2);
  if (!minute) return std::nullopt;
  int second = 0;
  int millis = 0;
  // Without a second colon the seconds stay 0 and the zone must follow at once. A fraction is read
  // only after seconds.
  if (skip(text, at, ':')) {
    const auto seconds = digits(text, at, 2);
    if (!seconds) return std::nullopt;
    second = *seconds;
    if (skip(text, at, '.')) {
      const auto start = at;
      // ".5" gives 500 ms. Digits after the third are read but add nothing, because scale has
      // reached 0: ".1239" gives 123.
      for (int scale = 100; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        millis += (text[at] - '0') * scale;
        scale /= 10;
      }
      // A dot without digits after it is refused.
      if (at == start) return std::nullopt;
    }
  }
  // Hour 24 and the leap second 60 are refused too.
  if (*hour > 23 || *minute > 59 || second > 59) return std::nullopt;
  int offsetMinutes = 0;
  if (!skip(text, at, 'Z')) {
    if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
    const int sign = text[at++] == '-' ? -1 : 1;
    const auto offsetHours = digits(text, at, 2);
    if (!offsetHours) return std::nullopt;
    // The result is ignored because the colon is optional: "+0800" and "+08:00" read the same.
    skip(text, at, ':');
    const auto offsetRest = digits(text, at, 2);
    if (!offsetRest || *offsetHours > 23 || *offsetRest > 59) return std::nullopt;
    offsetMinutes = sign * (*offsetHours * 60 + *offsetRest);
  }
  if (at != text.size()) return std::nullopt;
  // The offset is taken away to reach UTC: 08:30+08:00 has 30 - 480 = -450 minutes, which added to
  // 8 hours gives 00:30. A negative total simply moves into the day before.
  return time_point_cast<system_clock::duration>(sys_days(*date) + hours(*hour) +
                                                 minutes(*minute - offsetMinutes) +
                                                 seconds(second) + milliseconds(millis));
}

}  // namespace lx
