// What makes a user part of a workspace: a platform membership (with at most one platform role)
// and tenant memberships (administrator, or employee with tenant roles). Roles carry permission
// keys; the built-in tenant roles (`recovery`, `sales`, `warehouse`, `credentials`) are not
// stored, their keys come from the permission module.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lx::users {

struct Role {
  std::string id;
  std::optional<std::string> tenantId;  // absent: a platform role
  std::string name;
  std::string description;
  bool enabled = true;
  int position = 0;
  std::vector<std::string> permissions;
};

struct PlatformMembership {
  std::string userId;
  std::optional<std::string> roleId;
  bool enabled = true;
};

struct TenantMembership {
  std::string tenantId;
  std::string userId;
  bool isAdmin = false;
  bool enabled = true;  // false: revoked
  std::vector<std::string> roleIds;
};

}  // namespace lx::users
