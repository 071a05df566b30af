// Permission evaluation, the one place that decides what a signed-in identity may do.
//
// `can` is the workbench's own permission test, rule for rule, over the members of the identity
// record that it reads; the service always sends the identity with its effective `permissions`
// list, and handlers ask `require` with that same identity, so a button the interface shows and
// the call behind it are allowed or refused alike.
//
// The effective lists come from stored grants:
// - tenant administrator: the tenant's permission set (every tenant key when not restricted);
// - tenant employee: the keys the permission test gives a role-based identity (the workbench and
//   inventory views, the built-in role map) plus the keys of the user's enabled stored roles,
//   limited to the tenant's permission set;
// - platform user: the keys of its enabled platform role; super administrator: everything the
//   platform rule grants it.
// In every case the list is then expanded to every known key that `can` grants for it (catalogue
// reads follow from `account.view`, catalogue keys from platform keys), minus what the catalogue
// lock refuses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"

namespace lx::auth {

inline constexpr const char* kForbiddenMessage = "没有权限执行此操作";

// The keys of the tenant workspace, and of the platform workspace.
const std::vector<std::string>& tenantPermissionKeys();
const std::vector<std::string>& platformPermissionKeys();
// The keys of a built-in tenant role (`recovery`, `sales`, `warehouse`, `credentials`), or null.
const std::vector<std::string>* builtInRoleKeys(std::string_view roleId);

// The members of an identity record that the permission test reads.
struct Subject {
  std::optional<Workspace> workspace;  // absent: platform for a super administrator
  std::string username;
  bool isAdmin = false;
  bool isSuperAdmin = false;
  bool catalogLocked = false;
  std::vector<std::string> roles;
  std::optional<std::vector<std::string>> permissions;
};

// The permission test of a key for an identity.
bool can(const Subject& subject, std::string_view key);
// Throws ApiError 403 FORBIDDEN "没有权限执行此操作" unless `can`.
void require(const Subject& subject, std::string_view key);

// What a tenant membership is granted before evaluation.
struct TenantGrants {
  std::string username;
  bool isAdmin = false;
  std::vector<std::string> roleIds;                      // built-in role ids and stored role ids
  std::vector<std::vector<std::string>> storedRoleKeys;  // keys of the enabled stored roles
  std::optional<std::vector<std::string>> tenantSet;     // absent: not restricted
};

// The identity of a tenant member (or an operator who entered the tenant: an administrator),
// with its effective `permissions` list.
Subject tenantSubject(const TenantGrants& grants, bool catalogLocked);
// The identity of a platform user holding `roleKeys` (empty without a role).
Subject platformSubject(const std::string& username, bool isSuperAdmin,
                        const std::vector<std::string>& roleKeys, bool catalogLocked);

// Every known key of the subject's workspace that `can` grants, sorted.
std::vector<std::string> grantedKeys(const Subject& subject);

}  // namespace lx::auth
