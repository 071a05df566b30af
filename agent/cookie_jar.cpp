/*
 * Turns Set-Cookie lines into a name-to-value map and that map into a Cookie header or JSON.
 * take() reports whether anything really changed, which AgentState uses to decide on saving.
 * Attributes are read only to see whether a cookie ends; none are stored.
 */
#include "cookie_jar.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace lx::agent {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// True when an attribute of the line ends the cookie (Max-Age of zero or less).
bool removes(std::string_view attributes) {
  const auto text = lower(attributes);
  const auto at = text.find("max-age=");
  if (at == std::string::npos) return false;
  // For "; Max-Age=0; Path=/", at is 2, so one character is read from index 10: "0". Without a
  // closing semicolon the length is huge and substr stops at the end.
  const auto value = trimmed(std::string_view(text).substr(at + 8, text.find(';', at) - at - 8));
  return !value.empty() && (value[0] == '-' || value == "0");
}

}  // namespace

bool CookieJar::take(const std::vector<std::pair<std::string, std::string>>& answerHeaders) {
  bool changed = false;
  for (const auto& [name, line] : answerHeaders) {
    if (lower(name) != "set-cookie") continue;
    const auto end = line.find(';');
    const std::string_view pair = std::string_view(line).substr(0, end);
    // The first '=' divides the pair, so "a=b=c" keeps the value "b=c".
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    const auto cookie = trimmed(pair.substr(0, equals));
    const auto value = trimmed(pair.substr(equals + 1));
    if (cookie.empty()) continue;
    const bool gone =
        value.empty() || (end != std::string::npos && removes(std::string_view(line).substr(end)));
    // erase() stands left of || so that it runs even when changed is already true. In the other
    // branch value is not empty, so a freshly made entry differs from it and counts as a change.
    if (gone) {
      changed = cookies_.erase(cookie) > 0 || changed;
    } else if (auto& kept = cookies_[cookie]; kept != value) {
      kept = value;
      changed = true;
    }
  }
  return changed;
}

std::string CookieJar::cookieHeader() const {
  std::string header;
  for (const auto& [name, value] : cookies_) {
    if (!header.empty()) header += "; ";
    header += name;
    header += '=';
    header += value;
  }
  return header;
}

nlohmann::json CookieJar::toJson() const { return cookies_; }

CookieJar CookieJar::fromJson(const nlohmann::json& stored) {
  CookieJar jar;
  if (!stored.is_object()) return jar;
  for (const auto& [name, value] : stored.items()) {
    // Entries that are not strings or have no name are skipped, so one bad entry does not cost the
    // store its other cookies.
    if (value.is_string() && !name.empty()) jar.cookies_[name] = value.get<std::string>();
  }
  return jar;
}

}  // namespace lx::agent
