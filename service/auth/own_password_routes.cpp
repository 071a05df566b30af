/*
 * Changes the signed-in user's own password in one sealed call. The cheap tests on the input come
 * first, then the throttle, then the costly check of the current password, and only then is the
 * new hash stored. The reply also resets the browser's cookies, because the session that made the
 * call ends with the change.
 */
#include "auth/own_password_routes.h"

#include "auth/cookies.h"
#include "auth/passwords.h"
#include "auth/request_context.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "jwe/opener.h"
#include "users/password_replacement.h"

namespace lx::auth {

namespace {

// A missing or null member reads as empty, which the caller reports with its own message; another
// type is a bad request. On a body that is not an object, find returns end(), so its members count
// as missing.
std::string textMember(const nlohmann::json& body, const char* name) {
  const auto it = body.find(name);
  if (it == body.end() || it->is_null()) return {};
  if (!it->is_string()) throw http::ApiError::badRequest();
  return it->get<std::string>();
}

class ChangeOwnPasswordHandler {
 public:
  explicit ChangeOwnPasswordHandler(Services& services) : services_(services) {}

  http::Reply operator()(http::Request& request) const {
    const auto signedIn = requireSession(request);
    const users::User& user = signedIn.user;
    const auto body = services_.sealedBodies.open(request);
    const std::string current = textMember(body, "currentPassword");
    const std::string next = textMember(body, "newPassword");
    if (current.empty()) throw http::ApiError::validation("请输入当前密码");
    if (next.empty()) throw http::ApiError::validation(users::kNewPasswordRequired);
    if (!passwordLengthValid(next)) throw http::ApiError::validation(users::kNewPasswordLength);
    // Both values are compared as typed, which needs no hash and no database.
    if (next == current) throw http::ApiError::validation("新密码不能与当前密码相同");

    // Guessing the current password from a signed-in browser counts like guessing at sign-in.
    auto& throttle = services_.signInThrottle;
    const std::string& address = request.remoteAddress();
    auto connection = services_.database.connect();
    // Asked before the password is verified, so during a lock even the right password is refused
    // and no hashing is spent on it. Retry-After is in seconds: 5 minutes become 300.
    if (const auto minutes =
            throttle.lockedFor(*connection, user.username, address, services_.clock())) {
      request.addResponseHeader("Retry-After", std::to_string(*minutes * 60));
      throw http::ApiError(429, "TOO_MANY_ATTEMPTS", tooManyAttemptsMessage(*minutes));
    }
    // Never 401: that answer would read as an ended session.
    if (!services_.passwords.verify(user.passwordHash, current)) {
      // The failure is recorded under both user name and address, the same pair that lockedFor was
      // asked about.
      throttle.failed(*connection, user.username, address, services_.clock());
      throw http::ApiError(403, "PASSWORD_INCORRECT", "当前密码不正确");
    }
    throttle.succeeded(*connection, user.username);

    // The user is both the target and the operator of this change, so both ids are the same.
    users::PasswordReplacement change;
    change.userId = user.id;
    change.passwordHash = services_.passwords.hash(next);
    change.operatorId = user.id;
    change.source = std::string(workspaceName(signedIn.session.workspace));
    change.tenantId = signedIn.session.tenantId;
    change.action = "修改本人的登录密码";
    change.now = formatUtc(services_.clock());
    users::replacePassword(*connection, change);

    request.addResponseHeader("Set-Cookie", services_.sessions.clearedSessionCookie());
    // The old XSRF token was bound to the session that has just ended, so the browser gets an
    // unbound one for its next sign-in.
    request.addResponseHeader("Set-Cookie",
                              services_.sessions.xsrfCookie(SessionManager::unboundXsrfToken()));
    return http::Reply::noContent();
  }

 private:
  Services& services_;
};

}  // namespace

void registerOwnPasswordRoutes(http::Router& router, Services& services) {
  http::RouteOptions options = jwe::sealedRoute();
  options.slow = true;  // hashes the new password
  router.post("/api/v1/auth/password", ChangeOwnPasswordHandler(services), options);
}

}  // namespace lx::auth
