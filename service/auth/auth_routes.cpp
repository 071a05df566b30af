/*
 * Handles signing in and out, the first change of credentials, the caller's identity and the
 * switch between workspaces. A sign-in passes the throttle, the password check, the enabled check
 * and the choice of a starting workspace before a session is stored and its cookies are sent.
 * Later requests are tied to that session by its token, and a workspace switch updates the stored
 * session, not the cookie. Changes to several rows are grouped in one transaction, with refusals
 * thrown before the commit.
 */
#include "auth/auth_routes.h"

#include "auth/access.h"
#include "auth/cookies.h"
#include "auth/credential_rules.h"
#include "auth/identity.h"
#include "auth/operator_audit.h"
#include "auth/passwords.h"
#include "auth/request_context.h"
#include "auth/sign_in_throttle.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "store/login_record_store.h"
#include "store/session_store.h"
#include "store/user_store.h"
#include "users/accounts.h"

namespace lx::auth {

namespace {

constexpr std::size_t kLongestUserAgent = 512;

struct LoginForm {
  std::string username;
  std::string password;
  bool rememberAccount = false;
  std::string client = "web";
};

// A missing member and one that is not a string both give "", so the callers report a numeric
// username as not entered. On a body that is no object, find returns end() and the result is the
// same.
std::string textMember(const nlohmann::json& body, const char* name) {
  const auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

LoginForm parseLogin(const nlohmann::json& body) {
  // The two members not listed keep their defaults, false and "web"; an absent or null field below
  // leaves them so, while a wrong type or an unknown client is a bad request.
  LoginForm form{textMember(body, "username"), textMember(body, "password")};
  if (form.username.empty()) throw http::ApiError::validation("请输入登录账号");
  if (form.password.empty()) throw http::ApiError::validation("请输入密码");
  if (const auto it = body.find("rememberAccount"); it != body.end() && !it->is_null()) {
    if (!it->is_boolean()) throw http::ApiError::badRequest();
    form.rememberAccount = it->get<bool>();
  }
  if (const auto it = body.find("client"); it != body.end() && !it->is_null()) {
    if (!it->is_string() || (*it != "desktop" && *it != "web")) throw http::ApiError::badRequest();
    form.client = it->get<std::string>();
  }
  return form;
}

std::string userAgentOf(const http::Request& request) {
  // A missing header becomes empty text and a longer one is cut to the limit before it is stored.
  return request.header("User-Agent").value_or("").substr(0, kLongestUserAgent);
}

// Used for an unknown name and for a wrong password alike, so the answer does not tell which it
// was.
http::ApiError wrongCredentials() { return {401, "INVALID_CREDENTIALS", "账号或密码错误"}; }

// Runs one sign-in attempt from the sealed body to the identity reply. The order of checks decides
// what a caller learns: that an account is disabled or has no workspace is told only after the
// password matched.
class LoginHandler {
 public:
  explicit LoginHandler(Services& services) : services_(services) {}

  http::Reply operator()(http::Request& request) const {
    const LoginForm form = parseLogin(services_.sealedBodies.open(request));
    auto connection = services_.database.connect();
    // One sign-in record per attempt; `failure` is empty for a success.
    const auto record = [&](const std::optional<std::string>& userId, std::string_view failure) {
      // On the refusal paths this runs outside any transaction opened here, so the record does not
      // depend on a later commit; on success it is written inside the session's transaction.
      store::LoginRecordStore(*connection)
          .insert({userId, failure.empty(), std::string(failure), form.client,
                   request.remoteAddress(), userAgentOf(request), formatUtc(services_.clock())});
    };

    auto& throttle = services_.signInThrottle;
    const auto user = store::UserStore(*connection).findByUsername(form.username);
    const auto userId = user ? std::optional(user->id) : std::nullopt;
    // Refused before the password is looked at: a locked name or address costs no hashing.
    if (const auto minutes = throttle.lockedFor(*connection, form.username, request.remoteAddress(),
                                                services_.clock())) {
      record(userId, "throttled");
      // Retry-After counts seconds and the lock is given in minutes: 5 minutes become 300.
      request.addResponseHeader("Retry-After", std::to_string(*minutes * 60));
      throw http::ApiError(429, "TOO_MANY_ATTEMPTS", tooManyAttemptsMessage(*minutes));
    }
    // For an unknown name the comma expression runs verifyNothing, drops its result and yields
    // false, so that path does not skip straight to the refusal. A true result therefore implies a
    // found user, which the dereferences further down rely on.
    const bool matches = user ? services_.passwords.verify(user->passwordHash, form.password)
                              : (services_.passwords.verifyNothing(form.password), false);
    if (!matches) {
      throttle.failed(*connection, form.username, request.remoteAddress(), services_.clock());
      record(userId, "credentials");
      throw wrongCredentials();
    }
    // Comes before the enabled check, so a correct password on a disabled account counts as a
    // success for the throttle.
    throttle.succeeded(*connection, form.username);
    if (!user->enabled) {
      record(user->id, "account-disabled");
      throw http::ApiError(403, "ACCOUNT_DISABLED", "账号已停用，请联系所属租户或超级管理员");
    }
    AccessResolver resolver(*connection);
    std::pair<Workspace, std::optional<std::string>> start;
    // The resolver throws its own reason, such as maintenance or a disabled tenant. All of them
    // are recorded as "no-workspace", and the bare throw passes the original error on to the
    // client.
    try {
      start = resolver.startingWorkspace(*user);
    } catch (const http::ApiError&) {
      record(user->id, "no-workspace");
      throw;
    }

    Session details;
    details.userId = user->id;
    details.workspace = start.first;
    details.tenantId = start.second;
    details.client = form.client;
    details.rememberAccount = form.rememberAccount;
    details.address = request.remoteAddress();
    details.userAgent = userAgentOf(request);
    std::string token;
    {
      // Ending the old session, starting the new one and recording the success are committed
      // together. The block closes before the cookies are added, so no cookie is sent for a
      // session that failed to commit.
      store::Transaction transaction(*connection);
      // A session that this browser still had ends with the new sign-in.
      if (const auto old = cookieValue(request, kSessionCookie); old && !old->empty()) {
        services_.sessions.end(*connection, *old);
      }
      // details is moved from here and must not be read afterwards.
      token = services_.sessions.start(*connection, std::move(details)).token;
      record(user->id, "");
      transaction.commit();
    }
    request.addResponseHeader("Set-Cookie", services_.sessions.sessionCookie(token));
    // The XSRF token is derived from the session token, so a new session needs a new XSRF cookie
    // beside its session cookie.
    request.addResponseHeader(
        "Set-Cookie", services_.sessions.xsrfCookie(services_.sessions.xsrfTokenFor(token)));
    const Access access = resolver.enter(*user, start.first, start.second);
    return http::Reply::json(identityRecord(access, resolver.workspaces(*user)));
  }

 private:
  Services& services_;
};

// Replaces the initial username and password in one step. It asks for a session and not for a
// workspace, and its path lies under /api/v1/auth/, where the middleware does not refuse users who
// still have to change their credentials.
class ChangeInitialCredentialsHandler {
 public:
  explicit ChangeInitialCredentialsHandler(Services& services) : services_(services) {}

  http::Reply operator()(http::Request& request) const {
    const auto signedIn = requireSession(request);
    const users::User& user = signedIn.user;
    if (!user.mustChangeCredentials) {
      throw http::ApiError::conflict("当前账号无需修改初始凭据");
    }
    const auto body = services_.sealedBodies.open(request);
    const std::string username = textMember(body, "username");
    const std::string password = textMember(body, "password");
    if (username.empty()) throw http::ApiError::validation("请输入新登录账号");
    if (!validUsername(username)) {
      throw http::ApiError::validation(
          "账号需为 4–32 位，字母开头，可含字母、数字和 . _ -，区分大小写");
    }
    if (username == user.username) throw http::ApiError::validation("请设置与初始账号不同的新账号");
    if (password.empty()) throw http::ApiError::validation("请输入新密码");
    if (!passwordLengthValid(password)) throw http::ApiError::validation(kPasswordLengthMessage);
    // The old password is known only as a hash, so sameness is tested by verifying the new one
    // against it.
    if (services_.passwords.verify(user.passwordHash, password)) {
      throw http::ApiError::validation("请设置与初始密码不同的新密码");
    }
    // Hashed before the connection and transaction are opened, so the slow work does not hold
    // them.
    const std::string hash = services_.passwords.hash(password);

    auto connection = services_.database.connect();
    store::Transaction transaction(*connection);
    store::UserStore users(*connection);
    // Checked in the same transaction as the replacement, after the cheaper checks on the form
    // itself.
    if (users.usernameTaken(username)) {
      throw http::ApiError(409, "USERNAME_TAKEN", users::kUsernameTaken);
    }
    users.replaceInitialCredentials(user.id, username, hash, formatUtc(services_.clock()));
    // Whoever signed in elsewhere with the initial credentials is signed out; this session stays.
    store::SessionStore(*connection).removeOthers(user.id, signedIn.session.tokenHash);
    transaction.commit();
    return http::Reply::noContent();
  }

 private:
  Services& services_;
};

}  // namespace

// Sets up the route options first: each variant copies the sealed options and adds to its own
// copy, so the flags do not leak from one route to another.
void registerAuthRoutes(http::Router& router, Services& services) {
  http::RouteOptions publicRoute;
  publicRoute.isPublic = true;
  const http::RouteOptions sealed = jwe::sealedRoute();
  http::RouteOptions sealedPublic = sealed;
  sealedPublic.isPublic = true;
  // Password hashing runs on the server's slow threads: a burst of sign-ins waits there.
  sealedPublic.slow = true;
  http::RouteOptions sealedSlow = sealed;
  sealedSlow.slow = true;

  // Public, so a caller without a session gets authenticated false instead of a 401.
  router.get(
      "/api/v1/auth/status",
      [&services](http::Request& request) {
        return http::Reply::json({{"authenticated", callerContext(request).signedIn()},
                                  {"serverTime", formatUtc(services.clock())}});
      },
      publicRoute);

  router.post("/api/v1/auth/login", LoginHandler(services), sealedPublic);

  // This path is outside the business paths, so the middleware has not resolved the workspace;
  // requireWorkspace has to do it here.
  router.get("/api/v1/auth/me", [&services](http::Request& request) {
    const Access& access = requireWorkspace(request);
    auto connection = services.database.connect();
    return http::Reply::json(
        identityRecord(access, AccessResolver(*connection).workspaces(access.user)));
  });

  // Answers 204 also without a (valid) session: signing out always ends with nobody signed in.
  router.post(
      "/api/v1/auth/logout",
      [&services](http::Request& request) {
        if (const auto token = cookieValue(request, kSessionCookie); token && !token->empty()) {
          auto connection = services.database.connect();
          services.sessions.end(*connection, *token);
          request.addResponseHeader("Set-Cookie", services.sessions.clearedSessionCookie());
        }
        // Sent even without a session cookie. The earlier XSRF token belonged to the ended
        // session, so an unbound one takes its place.
        request.addResponseHeader("Set-Cookie",
                                  services.sessions.xsrfCookie(SessionManager::unboundXsrfToken()));
        return http::Reply::noContent();
      },
      publicRoute);

  // Answers while the sign-in is valid, even when the current workspace is refused.
  router.get("/api/v1/auth/workspaces", [&services](http::Request& request) {
    const auto signedIn = requireSession(request);
    auto connection = services.database.connect();
    nlohmann::json items = nlohmann::json::array();
    for (const auto& entry : AccessResolver(*connection).workspaces(signedIn.user)) {
      items.push_back(workspaceEntryJson(entry));
    }
    return http::Reply::json({{"items", std::move(items)}});
  });

  router.post("/api/v1/auth/tenant", [&services](http::Request& request) {
    const auto signedIn = requireSession(request);
    const auto& body = request.json();
    // find is called only on an object; for any other body the end iterator stands in, and the
    // test below refuses it before member is dereferenced.
    const auto member = body.is_object() ? body.find("tenantId") : body.end();
    if (!body.is_object() || member == body.end() || !member->is_string()) {
      throw http::ApiError::validation("请选择要进入的工作空间");
    }
    const std::string tenantId = member->get<std::string>();
    // Follows the convention of the workspace list, where the platform entry has an empty
    // tenantId: "" selects the platform with no target, and "t1" selects tenant t1.
    const Workspace workspace = tenantId.empty() ? Workspace::Platform : Workspace::Tenant;
    const std::optional<std::string> target =
        tenantId.empty() ? std::nullopt : std::optional(tenantId);

    // enter runs before the transaction and throws on refusal, so a refused switch leaves the
    // session in its former workspace.
    auto connection = services.database.connect();
    const Access entered =
        AccessResolver(*connection).enter(signedIn.user, workspace, target);  // 403 if refused
    store::Transaction transaction(*connection);
    // Keyed by this session's token hash, so the user's other sessions stay where they are. The
    // operator log entry below joins the same transaction, so a switch is not committed without
    // it.
    store::SessionStore(*connection).setWorkspace(signedIn.session.tokenHash, workspace, target);
    logOperatorEntry(*connection, entered, services);
    transaction.commit();
    return http::Reply::noContent();
  });

  // Marked slow because the handler both verifies and hashes a password. It is not public, so the
  // middleware has already required a signed-in caller.
  router.post("/api/v1/auth/change-initial-credentials", ChangeInitialCredentialsHandler(services),
              sealedSlow);
}

}  // namespace lx::auth
