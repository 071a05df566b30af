/*
 * Finds one cookie in the Cookie header by walking its semicolon-separated pairs, and builds the
 * text of a Set-Cookie line from a name, a value and options. Nothing is decoded on the way in or
 * escaped on the way out, so a value must already fit a header.
 */
#include "auth/cookies.h"

namespace lx::auth {

namespace {

std::string_view trimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> cookieValue(const http::Request& request, std::string_view name) {
  const auto header = request.header("Cookie");
  if (!header) return std::nullopt;
  std::string_view rest = *header;
  while (!rest.empty()) {
    const auto end = rest.find(';');
    // Without a further semicolon end is npos and substr takes the whole rest, so the last pair
    // needs no special case.
    const std::string_view pair = trimSpaces(rest.substr(0, end));
    const auto equals = pair.find('=');
    if (equals != std::string_view::npos && trimSpaces(pair.substr(0, equals)) == name) {
      std::string_view value = trimSpaces(pair.substr(equals + 1));
      // The size test keeps a lone quote from serving as both ends; a quoted empty value gives an
      // empty string, not nullopt.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return std::string(value);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::string setCookieLine(std::string_view name, std::string_view value,
                          const CookieOptions& options) {
  std::string line(name);
  line += '=';
  line += value;
  line += "; Path=/; Max-Age=" + std::to_string(options.maxAge.count()) + "; SameSite=Lax";
  if (options.httpOnly) line += "; HttpOnly";
  if (options.secure) line += "; Secure";
  return line;
}

}  // namespace lx::auth
