// Cross-site request forgery defence, the same in the web edition and the desktop program:
//
// - Every API answer to a request without the right `XSRF-TOKEN` cookie sets it: readable by the
//   page (not HttpOnly), SameSite=Lax, Path=/, with the session lifetime. With a session it is
//   the session's own token (an HMAC of the session cookie under the service's key, new at every
//   sign-in); without one a random value.
// - A state-changing request (POST, PUT, PATCH, DELETE) is refused with 403 CSRF_REFUSED
//   "请求来源无效，请刷新页面后重试" when
//   1. it carries an `Origin` header that is neither the service's own origin (scheme and Host
//      of the request) nor one of `--allowed-origins`, or
//   2. it carries a session cookie and its `X-XSRF-TOKEN` header is not that session's token
//      (the page sends the header from the cookie on same-origin requests; the desktop
//      program's proxy adds it from its own cookie jar).
// A site elsewhere can neither read the cookie nor set the header, and cannot send a browser's
// request with a foreign Origin past rule 1.
#pragma once

#include <string>
#include <vector>

#include "auth/sessions.h"
#include "http/router.h"

namespace lx::auth {

inline constexpr const char* kCsrfRefused = "CSRF_REFUSED";
inline constexpr const char* kCsrfMessage = "请求来源无效，请刷新页面后重试";

struct CsrfPolicy {
  bool tls = false;                         // the service's own scheme is https
  std::vector<std::string> allowedOrigins;  // "scheme://host[:port]", compared case-insensitively
};

// The middleware; `sessions` (which writes the cookie) must outlive the router.
http::Middleware csrfMiddleware(CsrfPolicy policy, const SessionManager& sessions);

}  // namespace lx::auth
