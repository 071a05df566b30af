/*
 * Turns a resolved access and the user's workspace entries into the JSON that the client works
 * from. The record combines three sources: the user's own data, the rights of the current
 * workspace, and the tenant with its company when there is one. The entries serve only to work out
 * the two flags about switching.
 */
#include "auth/identity.h"

#include <algorithm>

namespace lx::auth {

namespace {

// A platform entry matches by its workspace alone, while a tenant entry must also carry the id of
// the tenant in use.
bool isCurrent(const WorkspaceEntry& entry, const Access& access) {
  if (entry.workspace != access.workspace) return false;
  return entry.workspace == Workspace::Platform ||
         (access.tenant && entry.tenantId == access.tenant->id);
}

// The order matters: an operator inside a tenant is reported as platform_user before the subject's
// isAdmin is looked at, and a super administrator keeps that role in either workspace.
std::string userRole(const Access& access) {
  if (access.user.isSuperAdmin) return "super_admin";
  if (access.workspace == Workspace::Platform || access.enteredAsOperator) return "platform_user";
  return access.subject.isAdmin ? "tenant_admin" : "employee";
}

}  // namespace

nlohmann::json identityRecord(const Access& access, const std::vector<WorkspaceEntry>& entries) {
  const auto open = [](const WorkspaceEntry& entry) {
    return entry.mode != tenants::Mode::Maintenance;
  };
  const auto openCount = std::count_if(entries.begin(), entries.end(), open);
  // The two flags can differ. With the current entry in maintenance and one other open, canSwitch
  // is true but openCount is 1, so hasWorkspaceChoice is false; with the current one open and the
  // other in maintenance, both are false.
  const bool canSwitch = std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
    return open(entry) && !isCurrent(entry, access);
  });
  const auto& user = access.user;

  // An absent permission set goes out as an empty array, and an empty display name falls back to
  // the user name.
  nlohmann::json record = {
      {"username", user.username},
      {"isAdmin", access.subject.isAdmin},
      {"roles", access.roleIds},
      {"roleNames", access.roleNames},
      {"permissions", access.subject.permissions.value_or(std::vector<std::string>{})},
      {"workspace", workspaceName(access.workspace)},
      {"canSwitchWorkspace", canSwitch},
      {"hasWorkspaceChoice", openCount > 1},
      {"mustChangeCredentials", user.mustChangeCredentials},
      {"isSuperAdmin", user.isSuperAdmin},
      {"catalogLocked", access.subject.catalogLocked},
      {"displayName", user.displayName.empty() ? user.username : user.displayName},
      {"userId", user.id},
      {"userRole", userRole(access)},
      {"actorId", user.id},
  };
  if (!user.avatar.empty()) record["avatar"] = user.avatar;
  if (access.tenant) {
    const auto& tenant = *access.tenant;
    const auto& company = tenant.company;
    record["tenantId"] = tenant.id;
    record["tenantName"] = tenant.name;
    record["tenantCode"] = tenant.code;
    record["tenantPermissions"] = access.tenantPermissions.value_or(std::vector<std::string>{});
    record["company"] = {{"name", company.name},   {"shortName", company.shortName},
                         {"logo", company.logo},   {"contact", company.contact},
                         {"phone", company.phone}, {"address", company.address},
                         {"intro", company.intro}};
  }
  return record;
}

nlohmann::json workspaceEntryJson(const WorkspaceEntry& entry) {
  return {{"workspace", workspaceName(entry.workspace)},
          {"tenantId", entry.tenantId},
          {"tenantName", entry.tenantName},
          {"roleName", entry.roleName},
          {"label", entry.label},
          {"mode", tenants::modeName(entry.mode)}};
}

}  // namespace lx::auth
