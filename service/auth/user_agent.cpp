/*
 * Reduces a User-Agent to a browser name with major version and an operating system, by searching
 * for known product tokens. Browsers and systems name each other in these strings, so the order of
 * the tests decides the result. What matches no test comes back as empty text.
 */
#include "auth/user_agent.h"

#include <array>
#include <cctype>
#include <utility>

namespace lx::auth {

namespace {

// "Chrome/120.0.6099.109" → "120": the digits after the product token.
std::string majorVersion(std::string_view userAgent, std::string_view token) {
  const auto at = userAgent.find(token);
  if (at == std::string_view::npos) return {};
  std::string digits;
  for (std::size_t i = at + token.size(); i < userAgent.size(); ++i) {
    const char c = userAgent[i];
    // The text comes from the client, so a long run of digits is cut after six.
    if (std::isdigit(static_cast<unsigned char>(c)) == 0 || digits.size() >= 6) break;
    digits += c;
  }
  return digits;
}

bool has(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string browserOf(std::string_view userAgent) {
  // The most specific first: Edge and Opera also name Chrome, Chrome also names Safari.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kBrowsers{{
      {"Edg/", "Edge"},
      {"OPR/", "Opera"},
      {"Firefox/", "Firefox"},
      {"Chromium/", "Chromium"},
      {"Chrome/", "Chrome"},
      {"CriOS/", "Chrome"},
  }};
  for (const auto& [token, name] : kBrowsers) {
    if (!has(userAgent, token)) continue;
    const std::string version = majorVersion(userAgent, token);
    return version.empty() ? std::string(name) : std::string(name) + " " + version;
  }
  if (has(userAgent, "Safari/")) {
    // Safari gives its own version after Version/, while the number after Safari/ is that of
    // WebKit: "Version/17.2 Safari/605.1.15" gives "Safari 17".
    const std::string version = majorVersion(userAgent, "Version/");
    return version.empty() ? "Safari" : "Safari " + version;
  }
  return {};
}

std::string osOf(std::string_view userAgent) {
  if (has(userAgent, "Windows")) return "Windows";
  // Must come before the macOS test, because iPhone and iPad strings contain "like Mac OS X".
  // Likewise Android and CrOS are tested before Linux and X11, which their strings also contain.
  if (has(userAgent, "iPhone") || has(userAgent, "iPad")) return "iOS";
  if (has(userAgent, "Mac OS X") || has(userAgent, "Macintosh")) return "macOS";
  if (has(userAgent, "Android")) return "Android";
  if (has(userAgent, "CrOS")) return "ChromeOS";
  if (has(userAgent, "Linux") || has(userAgent, "X11")) return "Linux";
  return {};
}

}  // namespace

UserAgentSummary summarizeUserAgent(std::string_view userAgent) {
  return {browserOf(userAgent), osOf(userAgent)};
}

}  // namespace lx::auth
