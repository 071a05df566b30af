// Reading the Cookie header and writing Set-Cookie lines.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "http/request.h"

namespace lx::auth {

inline constexpr std::string_view kSessionCookie = "lx_session";
inline constexpr std::string_view kXsrfCookie = "XSRF-TOKEN";
inline constexpr std::string_view kXsrfHeader = "X-XSRF-TOKEN";

// The value of a cookie that the request carries; a name sent twice counts by its first value.
std::optional<std::string> cookieValue(const http::Request& request, std::string_view name);

struct CookieOptions {
  bool httpOnly = true;
  bool secure = false;  // under TLS
  std::chrono::seconds maxAge{0};
};

// "name=value; Path=/; Max-Age=…; SameSite=Lax[; HttpOnly][; Secure]". A Max-Age of 0 removes it.
std::string setCookieLine(std::string_view name, std::string_view value,
                          const CookieOptions& options);

}  // namespace lx::auth
