// Permission evaluation, the one place that decides what a signed-in identity may do.
//
// The keys and the rules that grant them are data: `permissions/catalog.json`, from which both
// this module and the interface's permission test are generated at build time, and
// `permissions/cases.json`, a table of identities and keys that the C++ and the interface tests
// both evaluate. A key named in code must be in the catalogue: `PermissionKey` checks literals at
// compile time.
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

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/permission_catalog.h"
#include "auth/session.h"

namespace lx::auth {

inline constexpr const char* kForbiddenMessage = "没有权限执行此操作";

// A key of the catalogue: listed there, or a catalogue resource's key (`games.…`,
// `attribute-groups.…`), which the catalogue screens ask for with any action.
constexpr bool isKnownPermission(std::string_view key) {
  const auto listed = [key](const auto& keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  if (listed(catalog::kTenantKeys) || listed(catalog::kPlatformKeys) ||
      listed(catalog::kCatalogueChangeKeys) || listed(catalog::kPlatformWorkspaceKeys)) {
    return true;
  }
  return std::any_of(catalog::kCatalogueResources.begin(), catalog::kCatalogueResources.end(),
                     [key](std::string_view resource) {
                       return key.size() > resource.size() + 1 && key.starts_with(resource) &&
                              key[resource.size()] == '.';
                     });
}

// A permission key. Written as a literal it is checked while compiling (a key missing from the
// catalogue does not build); a key read at run time goes through `fromText`.
class PermissionKey {
 public:
  consteval PermissionKey(const char* key) : key_(key) {  // NOLINT(google-explicit-constructor)
    if (!isKnownPermission(key_)) throw "permission key missing from permissions/catalog.json";
  }
  static PermissionKey fromText(std::string_view key) { return PermissionKey(key, 0); }

  constexpr std::string_view text() const { return key_; }
  constexpr operator std::string_view() const { return key_; }  // NOLINT

 private:
  constexpr PermissionKey(std::string_view key, int) : key_(key) {}
  std::string_view key_;
};

// The keys of the tenant workspace, and of the platform workspace.
const std::vector<std::string>& tenantPermissionKeys();
const std::vector<std::string>& platformPermissionKeys();
// The keys of a built-in tenant role (`recovery`, `sales`, `warehouse`, `credentials`), or null.
const std::vector<std::string>* builtInRoleKeys(std::string_view roleId);
// The keys any one of which lets a user read a reference list (`games`, `employees`…).
const std::vector<std::string>& referenceListKeys(std::string_view list);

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
bool can(const Subject& subject, PermissionKey key);
// Throws ApiError 403 FORBIDDEN "没有权限执行此操作" unless `can`.
void require(const Subject& subject, PermissionKey key);
// Whether the subject may read a reference list (any of its `referenceListKeys`).
bool mayReadList(const Subject& subject, std::string_view list);
// Whether any of the keys is granted.
bool canAny(const Subject& subject, std::initializer_list<PermissionKey> keys);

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
