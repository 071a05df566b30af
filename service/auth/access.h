// Which workspaces a user may enter, and what the user may do in one: the platform (super
// administrator, or a platform membership with one platform role) or a tenant (a membership as
// administrator or employee, or — for a platform user holding `platform.tenant.enter` — entry
// as operator, with the rights of the tenant's administrator). A disabled, deleted or
// maintenance tenant cannot be entered.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/permissions.h"
#include "auth/session.h"
#include "store/database.h"
#include "tenants/tenant.h"
#include "users/user.h"

namespace lx::auth {

// An item of GET /auth/workspaces.
struct WorkspaceEntry {
  Workspace workspace = Workspace::Platform;
  std::string tenantId;  // empty for the platform
  std::string tenantName;
  std::string roleName;
  std::string label;
  tenants::Mode mode = tenants::Mode::Normal;
};

// The signed-in user in the current workspace.
struct Access {
  users::User user;
  Workspace workspace = Workspace::Platform;
  std::optional<tenants::Tenant> tenant;  // in the tenant workspace
  bool enteredAsOperator = false;         // a platform user in a tenant without membership
  std::vector<std::string> roleIds;
  std::vector<std::string> roleNames;
  Subject subject;                                            // with the effective permission list
  std::optional<std::vector<std::string>> tenantPermissions;  // the tenant's set
};

class AccessResolver {
 public:
  explicit AccessResolver(store::Connection& connection) : connection_(connection) {}

  // The platform entry first (when the user has one), then the tenants the user belongs to.
  // Tenants in maintenance are listed with that mode; disabled ones are left out.
  std::vector<WorkspaceEntry> workspaces(const users::User& user);
  // The access to a workspace; throws ApiError 403 when the user may not use it now.
  Access enter(const users::User& user, Workspace workspace,
               const std::optional<std::string>& tenantId);
  // Where a new sign-in starts: the platform when the user may enter it, else the first tenant
  // that can be entered. Throws ApiError 403 telling why there is nowhere to go.
  std::pair<Workspace, std::optional<std::string>> startingWorkspace(const users::User& user);

 private:
  struct PlatformSide {
    bool member = false;
    std::string roleName;
    std::vector<std::string> roleKeys;
  };
  PlatformSide platformSide(const users::User& user);
  bool catalogLocked();

  store::Connection& connection_;
  std::optional<bool> catalogLocked_;
};

}  // namespace lx::auth
