#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"
#include "users/membership.h"

namespace lx::store {

// Platform and tenant memberships of users, and the stored roles they refer to.
class MembershipStore {
 public:
  explicit MembershipStore(Connection& connection) : connection_(connection) {}

  std::optional<users::PlatformMembership> platformMembership(std::string_view userId);
  // Every tenant membership of the user, revoked ones included, in the order the tenants were
  // created.
  std::vector<users::TenantMembership> tenantMemberships(std::string_view userId);
  std::optional<users::TenantMembership> tenantMembership(std::string_view tenantId,
                                                          std::string_view userId);

  void addPlatformMember(std::string_view userId, const std::optional<std::string>& roleId,
                         std::string_view now);
  void addTenantMember(const users::TenantMembership& membership, std::string_view now);
  void setTenantMemberEnabled(std::string_view tenantId, std::string_view userId, bool enabled,
                              std::string_view now);

  // A platform role (tenantId absent) or a role of that tenant.
  std::optional<users::Role> role(std::string_view id, const std::optional<std::string>& tenantId);
  void insertRole(const users::Role& role, std::string_view now);
  // The tenant's own roles in their stored order.
  std::vector<users::Role> tenantRoles(std::string_view tenantId);
  // Writes name, description, switch, position and keys of a role of the tenant.
  void updateRole(const users::Role& role, std::string_view now);
  void deleteRole(std::string_view tenantId, std::string_view roleId);
  // Members of the tenant (revoked ones too) the role is assigned to.
  std::int64_t roleHolders(std::string_view tenantId, std::string_view roleId);

 private:
  std::vector<std::string> memberRoleIds(std::string_view tenantId, std::string_view userId);

  Connection& connection_;
};

}  // namespace lx::store
