/*
 * Works out which workspaces a user may enter and builds the Access for one of them. The platform
 * membership and role are gathered first, and both the workspace list and the entry check build on
 * that result; the starting workspace is then chosen from the list. Everything is read through the
 * caller's connection, and the catalogue lock is the one value kept between calls, so memberships,
 * roles and tenants are read afresh each time. Refusals are thrown as 403 errors whose code tells
 * the reason.
 */
#include "auth/access.h"

#include "http/api_error.h"
#include "store/membership_store.h"
#include "store/platform_settings_store.h"
#include "store/tenant_store.h"

namespace lx::auth {

namespace {

http::ApiError notEntitled(Workspace workspace) {
  return {403, "WORKSPACE_FORBIDDEN",
          workspace == Workspace::Platform ? "无权进入平台后台" : "无权进入该租户"};
}

// Disabled is tested first, so a tenant that is both disabled and in maintenance reports
// TENANT_DISABLED.
void checkTenantOpen(const tenants::Tenant& tenant) {
  if (!tenant.enabled) {
    throw http::ApiError(403, "TENANT_DISABLED", "该租户已停用，请联系平台管理员");
  }
  if (tenant.mode == tenants::Mode::Maintenance) {
    throw http::ApiError(403, "TENANT_MAINTENANCE", "该租户正在维护，请稍后再试");
  }
}

// Puts the separator before every name but the first: {"A", "B"} gives "A、B", and an empty list
// gives an empty text.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) {
    if (!text.empty()) text += "、";
    text += name;
  }
  return text;
}

// The tenant's set as the identity shows it: the granted keys, or every key when unrestricted.
std::vector<std::string> tenantSetOf(const tenants::Tenant& tenant) {
  // Asks for the subject of an invented administrator without roles, whose rights are bounded by
  // the tenant's set alone. The false stands where enter passes the catalogue lock, so a locked
  // catalogue does not change the set shown. Dereferencing the list relies on tenantSubject having
  // filled it.
  const Subject administrator = tenantSubject({"", true, {}, {}, tenant.permissions}, false);
  return *administrator.permissions;
}

}  // namespace

bool AccessResolver::catalogLocked() {
  // Read on first use and kept for the resolver's lifetime, so a lock changed later is not noticed
  // by this resolver.
  if (!catalogLocked_) catalogLocked_ = store::PlatformSettingsStore(connection_).catalogLocked();
  return *catalogLocked_;
}

AccessResolver::PlatformSide AccessResolver::platformSide(const users::User& user) {
  PlatformSide side;
  store::MembershipStore memberships(connection_);
  const auto membership = memberships.platformMembership(user.id);
  // A super administrator counts as a member even with no membership row or a disabled one.
  side.member = user.isSuperAdmin || (membership && membership->enabled);
  if (!side.member || !membership || !membership->roleId) return side;
  // std::nullopt asks for a platform role, where tenant roles are looked up with their tenant's
  // id. A missing or disabled role leaves the name and keys empty but the user stays a member.
  if (const auto role = memberships.role(*membership->roleId, std::nullopt);
      role && role->enabled) {
    side.roleName = role->name;
    side.roleKeys = role->permissions;
  }
  return side;
}

std::vector<WorkspaceEntry> AccessResolver::workspaces(const users::User& user) {
  std::vector<WorkspaceEntry> entries;
  const PlatformSide platform = platformSide(user);
  if (platform.member) {
    WorkspaceEntry entry;
    entry.workspace = Workspace::Platform;
    entry.roleName = user.isSuperAdmin            ? "超级管理员"
                     : !platform.roleName.empty() ? platform.roleName
                                                  : "用户";
    entry.label = "平台后台";
    entries.push_back(std::move(entry));
  }
  store::MembershipStore memberships(connection_);
  store::TenantStore tenants(connection_);
  for (const auto& membership : memberships.tenantMemberships(user.id)) {
    if (!membership.enabled) continue;
    const auto tenant = tenants.find(membership.tenantId);
    if (!tenant || tenant->deleted || !tenant->enabled) continue;
    WorkspaceEntry entry;
    entry.workspace = Workspace::Tenant;
    entry.tenantId = tenant->id;
    entry.tenantName = tenant->name;
    entry.label = tenant->name;
    entry.mode = tenant->mode;
    if (membership.isAdmin) {
      entry.roleName = "管理员";
    } else {
      std::vector<std::string> names;
      for (const auto& roleId : membership.roleIds) {
        const auto role = memberships.role(roleId, tenant->id);
        if (role && role->enabled) names.push_back(role->name);
      }
      // Disabled or missing roles were skipped above, so a member whose roles are all disabled
      // gets the plain-user label.
      entry.roleName = names.empty() ? "普通用户" : joined(names);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

Access AccessResolver::enter(const users::User& user, Workspace workspace,
                             const std::optional<std::string>& tenantId) {
  Access access;
  access.user = user;
  access.workspace = workspace;
  const PlatformSide platform = platformSide(user);
  // Computed for tenant entry as well, because the operator path below tests it for the right to
  // enter tenants.
  const Subject operatorSubject =
      platformSubject(user.username, user.isSuperAdmin, platform.roleKeys, catalogLocked());

  if (workspace == Workspace::Platform) {
    if (!platform.member) throw notEntitled(workspace);
    access.subject = operatorSubject;
    if (user.isSuperAdmin) {
      access.roleIds = {"super_admin"};
      access.roleNames = {"超级管理员"};
    } else if (!platform.roleName.empty()) {
      store::MembershipStore memberships(connection_);
      access.roleIds = {*memberships.platformMembership(user.id)->roleId};
      access.roleNames = {platform.roleName};
    }
    return access;
  }

  if (!tenantId) throw notEntitled(workspace);
  const auto tenant = store::TenantStore(connection_).find(*tenantId);
  // An unknown or deleted tenant gives the same error as a lack of membership, so the answer does
  // not reveal which it was.
  if (!tenant || tenant->deleted) throw notEntitled(workspace);
  store::MembershipStore memberships(connection_);
  const auto membership = memberships.tenantMembership(tenant->id, user.id);
  const bool member = membership && membership->enabled;
  // An enabled membership wins over the operator right. A platform user whose membership here is
  // disabled can still come in, but as operator.
  if (!member && !(platform.member && can(operatorSubject, "platform.tenant.enter"))) {
    throw notEntitled(workspace);
  }
  // Comes after the entitlement check, so the tenant's disabled or maintenance state is told just
  // to those who could otherwise enter.
  checkTenantOpen(*tenant);

  // Starts with administrator rights, which is what an operator keeps; the member branch must
  // overwrite isAdmin, or every employee would enter as administrator.
  TenantGrants grants{user.username, true, {}, {}, tenant->permissions};
  if (member) {
    grants.isAdmin = membership->isAdmin;
    for (const auto& roleId : membership->roleIds) {
      // Built-in roles need no store lookup and add only their id. A stored role adds id, keys and
      // name, and is dropped silently when missing or disabled.
      if (builtInRoleKeys(roleId) != nullptr) {
        grants.roleIds.push_back(roleId);
      } else if (const auto role = memberships.role(roleId, tenant->id); role && role->enabled) {
        grants.roleIds.push_back(roleId);
        grants.storedRoleKeys.push_back(role->permissions);
        access.roleNames.push_back(role->name);
      }
    }
  } else {
    access.enteredAsOperator = true;
  }
  access.roleIds = grants.roleIds;
  access.subject = tenantSubject(grants, catalogLocked());
  access.tenantPermissions = tenantSetOf(*tenant);
  access.tenant = tenant;
  return access;
}

std::pair<Workspace, std::optional<std::string>> AccessResolver::startingWorkspace(
    const users::User& user) {
  const auto entries = workspaces(user);
  // The first pass looks for the platform, whose entry keeps the default normal mode; the second
  // takes the first tenant not in maintenance. With tenant A in maintenance and tenant B normal,
  // the result is B.
  for (const auto& entry : entries) {
    if (entry.mode == tenants::Mode::Maintenance) continue;
    if (entry.workspace == Workspace::Platform) return {Workspace::Platform, std::nullopt};
  }
  for (const auto& entry : entries) {
    if (entry.mode != tenants::Mode::Maintenance) return {Workspace::Tenant, entry.tenantId};
  }
  // Both passes failed, so any entry left in the list is a tenant in maintenance.
  if (!entries.empty()) {
    throw http::ApiError(403, "TENANT_MAINTENANCE", "所属租户正在维护，请稍后再试");
  }
  // Tell a member of disabled tenants why; anyone else simply has no workspace.
  store::TenantStore tenants(connection_);
  for (const auto& membership : store::MembershipStore(connection_).tenantMemberships(user.id)) {
    const auto tenant = tenants.find(membership.tenantId);
    if (membership.enabled && tenant && !tenant->deleted && !tenant->enabled) {
      throw http::ApiError(403, "TENANT_DISABLED", "所属租户已停用，请联系平台管理员");
    }
  }
  throw http::ApiError(403, "NO_WORKSPACE", "账号暂无可进入的工作空间，请联系所属租户或超级管理员");
}

}  // namespace lx::auth
