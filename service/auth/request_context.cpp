/*
 * Gives handlers the signed-in caller of a request and turns missing rights into errors. The
 * session middleware attaches a CallerContext and fills it through signIn; the require functions
 * then build on one another: session first (401), then the workspace, then the kind of workspace
 * or the permission (403). The resolved access is kept in the context, so a handler may stack
 * several checks without resolving it again.
 */
#include "auth/request_context.h"

#include <stdexcept>

#include "auth/permissions.h"
#include "http/api_error.h"

namespace lx::auth {

void CallerContext::signIn(Session session, users::User user, std::string token) {
  session_ = std::move(session);
  user_ = std::move(user);
  token_ = std::move(token);
  // Access resolved for an earlier session must not outlive it, so the next access() call resolves
  // afresh. References that access() handed out before this point are no longer valid.
  access_.reset();
}

const Access& CallerContext::access() {
  if (!signedIn()) throw http::ApiError::unauthenticated();
  if (!access_) {
    auto connection = database_.connect();
    // If enter throws, access_ stays empty and a later call tries again; only a successful result
    // is kept.
    access_ = AccessResolver(*connection).enter(*user_, session_->workspace, session_->tenantId);
  }
  return *access_;
}

CallerContext& callerContext(http::Request& request) {
  auto* context = request.attached<CallerContext>();
  // A logic_error and not an ApiError, because a missing context is a wiring mistake of the
  // service and not something the caller did.
  if (context == nullptr) throw std::logic_error("the session middleware is not installed");
  return *context;
}

SignedIn requireSession(http::Request& request) {
  auto& context = callerContext(request);
  if (!context.signedIn()) throw http::ApiError::unauthenticated();
  return {context.session(), context.user()};
}

const Access& requireWorkspace(http::Request& request) {
  requireSession(request);
  return callerContext(request).access();
}

const Access& requireTenant(http::Request& request) {
  const Access& access = requireWorkspace(request);
  if (access.workspace != Workspace::Tenant) {
    throw http::ApiError(403, "FORBIDDEN", "请先进入租户工作台");
  }
  return access;
}

const Access& requirePlatform(http::Request& request) {
  const Access& access = requireWorkspace(request);
  if (access.workspace != Workspace::Platform) {
    throw http::ApiError(403, "FORBIDDEN", "请先进入平台后台");
  }
  return access;
}

const Access& require(http::Request& request, PermissionKey permission) {
  const Access& access = requireWorkspace(request);
  auth::require(access.subject, permission);
  return access;
}

const Access& requireAny(http::Request& request, std::initializer_list<PermissionKey> permissions) {
  const Access& access = requireWorkspace(request);
  if (canAny(access.subject, permissions)) return access;
  throw http::ApiError(403, "FORBIDDEN", kForbiddenMessage);
}

const Access& requireList(http::Request& request, std::string_view list) {
  const Access& access = requireWorkspace(request);
  if (mayReadList(access.subject, list)) return access;
  throw http::ApiError(403, "FORBIDDEN", kForbiddenMessage);
}

}  // namespace lx::auth
