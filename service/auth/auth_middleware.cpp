/*
 * Installs two router middlewares: the CSRF check, then one that attaches a caller context to the
 * request, signs the caller in from the session cookie and applies the gate. The context is
 * attached before the public-route exit, so handlers of public routes can also ask whether anyone
 * is signed in.
 */
#include "auth/auth_middleware.h"

#include <memory>

#include "auth/cookies.h"
#include "auth/csrf.h"
#include "auth/request_context.h"
#include "http/api_error.h"
#include "store/user_store.h"

namespace lx::auth {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the end of the text, so a text shorter than the prefix simply compares
  // unequal.
  return text.substr(0, prefix.size()) == prefix;
}

bool isBusinessPath(std::string_view path) {
  return !startsWith(path, "/api/v1/auth/") && !startsWith(path, "/api/v1/public/") &&
         !startsWith(path, "/api/v1/common/");
}

void lookUpSession(http::Request& request, Services& services, CallerContext& context) {
  const auto token = cookieValue(request, kSessionCookie);
  if (!token || token->empty()) return;
  auto connection = services.database.connect();
  bool extended = false;
  auto session = services.sessions.find(*connection, *token, &extended);
  std::optional<users::User> user;
  if (session) user = store::UserStore(*connection).findById(session->userId);
  // Returns without throwing, so a stale cookie still lets a public route answer; other routes are
  // refused by the gate.
  if (!session || !user || !user->enabled) {
    request.addResponseHeader("Set-Cookie", services.sessions.clearedSessionCookie());
    return;
  }
  if (extended) request.addResponseHeader("Set-Cookie", services.sessions.sessionCookie(*token));
  context.signIn(std::move(*session), std::move(*user), *token);
}

}  // namespace

void installAuthMiddleware(http::Router& router, Services& services) {
  router.use(csrfMiddleware({services.settings.tls(), services.settings.allowedOrigins},
                            services.sessions));

  router.use([&services](http::Request& request, const http::Route& route) {
    auto context = std::make_shared<CallerContext>(services.database);
    request.attach(context);
    lookUpSession(request, services, *context);

    if (route.options.isPublic) return;
    if (!context->signedIn()) throw http::ApiError::unauthenticated();
    if (!isBusinessPath(route.pattern)) return;
    // Tested before the workspace is resolved, so such a user is told to change credentials
    // whatever state the workspace is in.
    if (context->user().mustChangeCredentials) {
      throw http::ApiError(403, kCredentialsChangeRequired, "请先修改初始账号和密码");
    }
    (void)context->access();
  });
}

}  // namespace lx::auth
