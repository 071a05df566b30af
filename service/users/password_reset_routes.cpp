/*
 * Serves the route by which an administrator sets another user's password. The handler opens the
 * sealed body, checks the password, and lets `resetTarget` find the user or throw the refusal. It
 * then hashes the password, has `replacePassword` commit the change, and finally clears the
 * sign-in throttle for that user name. Refusals are thrown as `ApiError`, so nothing is written
 * unless every check has passed.
 */
#include "users/password_reset_routes.h"

#include "auth/passwords.h"
#include "auth/request_context.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "jwe/opener.h"
#include "store/organization_store.h"
#include "store/user_store.h"
#include "users/password_replacement.h"
#include "users/password_reset.h"

namespace lx::users {

namespace {

// A missing or null password, or a body that is not an object, yields an empty string, which the
// handler reports as a required field; a value of another type is a bad request.
std::string passwordOf(const nlohmann::json& body) {
  const auto it = body.find("password");
  if (it == body.end() || it->is_null()) return {};
  if (!it->is_string()) throw http::ApiError::badRequest();
  return it->get<std::string>();
}

http::ApiError unknownUser() { return http::ApiError::notFound("用户不存在"); }

// The user whose password the caller may set, or a refusal.
User resetTarget(store::Connection& connection, const auth::Access& caller,
                 const std::string& userId) {
  if (caller.workspace == auth::Workspace::Tenant) {
    auth::require(caller.subject, "users.manage");
    // Only the tenant's own employees: its administrators and platform accounts are not the
    // tenant administrator's to change, and other tenants' users do not exist here.
    if (!store::OrganizationStore(connection, caller.tenant->id).employee(userId)) {
      throw unknownUser();
    }
  } else if (!auth::canAny(caller.subject,
                           {"platform.users.reset-password", "platform.users.manage"})) {
    // Thrown before the user is looked up, so an operator without the right cannot tell which ids
    // exist.
    throw http::ApiError::forbidden(auth::kForbiddenMessage);
  }
  auto target = store::UserStore(connection).findById(userId);
  if (!target) throw unknownUser();
  // Tested ahead of `mayResetPassword`, which also refuses the caller itself, so that the message
  // can point to the right page.
  if (target->id == caller.user.id) {
    throw http::ApiError::forbidden("请在个人中心的“安全”页修改自己的密码");
  }
  if (caller.workspace == auth::Workspace::Platform &&
      !mayResetPassword(connection, caller, *target)) {
    throw http::ApiError::forbidden("无权重置该账号的密码");
  }
  return *target;
}

class ResetPasswordHandler {
 public:
  // Keeps a reference, so the services must outlive the router that holds this handler.
  explicit ResetPasswordHandler(Services& services) : services_(services) {}

  http::Reply operator()(http::Request& request) const {
    const auth::Access& caller = auth::requireWorkspace(request);
    const auto body = services_.sealedBodies.open(request);
    const std::string password = passwordOf(body);
    if (password.empty()) throw http::ApiError::validation(kNewPasswordRequired);
    if (!auth::passwordLengthValid(password)) throw http::ApiError::validation(kNewPasswordLength);

    auto connection = services_.database.connect();
    const User target = resetTarget(*connection, caller, request.param("userId"));
    PasswordReplacement change;
    change.userId = target.id;
    // Hashed here, before `replacePassword` opens its transaction, so the slow work does not
    // prolong it.
    change.passwordHash = services_.passwords.hash(password);
    change.operatorId = caller.user.id;
    change.source = std::string(auth::workspaceName(caller.workspace));
    if (caller.tenant) change.tenantId = caller.tenant->id;
    change.action = "重置账号「" + target.username + "」的登录密码";
    change.now = formatUtc(services_.clock());
    replacePassword(*connection, change);
    // The new password works at once, whatever wrong guesses came before it.
    services_.signInThrottle.succeeded(*connection, target.username);
    return http::Reply::noContent();
  }

 private:
  Services& services_;
};

}  // namespace

void registerPasswordResetRoutes(http::Router& router, Services& services) {
  http::RouteOptions options = jwe::sealedRoute();
  options.slow = true;  // hashes the new password
  router.post("/api/v1/saas/users/{userId}/password", ResetPasswordHandler(services), options);
}

}  // namespace lx::users
