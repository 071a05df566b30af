#include "auth/csrf.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "auth/cookies.h"
#include "common/base64url.h"
#include "common/digest.h"
#include "http/api_error.h"

namespace lx::auth {

namespace {

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string newXsrfToken() {
  std::string bytes(32, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), 32) != 1) {
    throw std::runtime_error("the system random generator failed");
  }
  return base64UrlEncode(bytes);
}

bool changesState(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

http::ApiError refused() { return {403, kCsrfRefused, kCsrfMessage}; }

}  // namespace

http::Middleware csrfMiddleware(CsrfPolicy policy, const SessionManager& sessions) {
  for (auto& origin : policy.allowedOrigins) origin = lowerCase(origin);
  return [policy = std::move(policy), &sessions](http::Request& request, const http::Route&) {
    const auto xsrfCookie = cookieValue(request, kXsrfCookie);
    if (!xsrfCookie || xsrfCookie->empty()) {
      request.addResponseHeader("Set-Cookie", sessions.xsrfCookie(newXsrfToken()));
    }
    if (!changesState(request.method())) return;

    if (const auto origin = request.header("Origin")) {
      const std::string own =
          std::string(policy.tls ? "https://" : "http://") + request.header("Host").value_or("");
      const std::string given = lowerCase(*origin);
      const bool allowed = given == lowerCase(own) ||
                           std::find(policy.allowedOrigins.begin(), policy.allowedOrigins.end(),
                                     given) != policy.allowedOrigins.end();
      if (!allowed) throw refused();
    }

    const auto session = cookieValue(request, kSessionCookie);
    if (session && !session->empty()) {
      const auto header = request.header(std::string(kXsrfHeader));
      if (!header || header->empty() || !xsrfCookie || !constantTimeEquals(*header, *xsrfCookie)) {
        throw refused();
      }
    }
  };
}

}  // namespace lx::auth
