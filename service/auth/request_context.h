// The signed-in caller of a request, for handlers. The session middleware attaches it to every
// API request; handlers then ask for what they need:
//
//   const auto& caller = auth::requireSession(request);        // 401 without a valid session
//   const auto& access = auth::requireTenant(request);         // + the tenant workspace, else 403
//   const auto& access = auth::requirePlatform(request);       // + the platform workspace, else
//   403 const auto& access = auth::require(request, "account.edit");  // + the permission, else 403
//
// `Access` carries the user, the current tenant (scope every tenant query with
// `access.tenant->id`) and the effective permissions.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "auth/access.h"
#include "auth/permissions.h"
#include "auth/session.h"
#include "http/request.h"
#include "store/database.h"
#include "users/user.h"

namespace lx::auth {

class CallerContext {
 public:
  explicit CallerContext(store::Database& database) : database_(database) {}

  bool signedIn() const { return session_.has_value(); }
  const Session& session() const { return *session_; }
  const users::User& user() const { return *user_; }
  const std::string& token() const { return token_; }
  void signIn(Session session, users::User user, std::string token);

  // The access of the current workspace, resolved once per request; throws ApiError 403 when
  // the workspace cannot be used (tenant disabled or in maintenance, membership revoked).
  const Access& access();

 private:
  store::Database& database_;
  std::optional<Session> session_;
  std::optional<users::User> user_;
  std::string token_;
  std::optional<Access> access_;
};

// The context that the session middleware attached to the request.
CallerContext& callerContext(http::Request& request);

struct SignedIn {
  const Session& session;
  const users::User& user;
};
SignedIn requireSession(http::Request& request);
const Access& requireWorkspace(http::Request& request);
const Access& requireTenant(http::Request& request);
const Access& requirePlatform(http::Request& request);
const Access& require(http::Request& request, PermissionKey permission);
// + any one of the permissions, else 403.
const Access& requireAny(http::Request& request, std::initializer_list<PermissionKey> permissions);
// + the right to read the reference list (`games`, `employees`…), else 403.
const Access& requireList(http::Request& request, std::string_view list);

}  // namespace lx::auth
