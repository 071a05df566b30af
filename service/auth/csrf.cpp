/*
 * Builds the middleware that first hands out the XSRF cookie where it is absent or wrong, for
 * reads as well as writes, and then tests state-changing requests by origin and by token. The
 * expected token is computed from the session cookie's value through the session manager, and the
 * same value serves both the cookie and the header test.
 */
#include "auth/csrf.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "auth/cookies.h"
#include "common/digest.h"
#include "http/api_error.h"

namespace lx::auth {

namespace {

std::string lowerCase(std::string text) {
  // tolower is undefined for negative values, hence the unsigned char parameter.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool changesState(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

http::ApiError refused() { return {403, kCsrfRefused, kCsrfMessage}; }

}  // namespace

http::Middleware csrfMiddleware(CsrfPolicy policy, const SessionManager& sessions) {
  // Lowered once in the middleware's own copy, so a request lowers just its own strings.
  for (auto& origin : policy.allowedOrigins) origin = lowerCase(origin);
  return [policy = std::move(policy), &sessions](http::Request& request, const http::Route&) {
    const auto xsrfCookie = cookieValue(request, kXsrfCookie);
    const auto session = cookieValue(request, kSessionCookie);
    const bool hasSession = session && !session->empty();
    const std::string expected = hasSession ? sessions.xsrfTokenFor(*session) : std::string();
    // A browser without the token, or with one of another session, gets the right one.
    if (!xsrfCookie || xsrfCookie->empty() || (hasSession && *xsrfCookie != expected)) {
      request.addResponseHeader(
          "Set-Cookie",
          sessions.xsrfCookie(hasSession ? expected : SessionManager::unboundXsrfToken()));
    }
    if (!changesState(request.method())) return;

    if (const auto origin = request.header("Origin")) {
      // Origins are compared as whole strings: a port given in Origin must also stand in Host.
      const std::string own =
          std::string(policy.tls ? "https://" : "http://") + request.header("Host").value_or("");
      const std::string given = lowerCase(*origin);
      const bool allowed = given == lowerCase(own) ||
                           std::find(policy.allowedOrigins.begin(), policy.allowedOrigins.end(),
                                     given) != policy.allowedOrigins.end();
      if (!allowed) throw refused();
    }

    // Without a session there is no token to compare, so a sign-in call passes on the origin test
    // alone.
    if (hasSession) {
      const auto header = request.header(std::string(kXsrfHeader));
      if (!header || !constantTimeEquals(*header, expected)) throw refused();
    }
  };
}

}  // namespace lx::auth
