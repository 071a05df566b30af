/*
 * Reads and writes who belongs to the platform or to a tenant, and the roles they hold. A tenant
 * membership is spread over two tables, one row for the member and one for each role, so reading
 * it takes a member query followed by a role query. Roles share one table: a NULL tenant_id marks
 * those outside any tenant. Permissions pass through the JSON list helpers on the way in and out.
 */
#include "store/membership_store.h"

#include "store/json_list.h"

namespace lx::store {

std::optional<users::PlatformMembership> MembershipStore::platformMembership(
    std::string_view userId) {
  auto query = connection_.prepare(
      "SELECT user_id, role_id, enabled FROM platform_members WHERE user_id = ?");
  if (!query.bind(userId).next()) return std::nullopt;
  const Row row = query.row();
  return users::PlatformMembership{row.text(0), row.optionalText(1), row.boolean(2)};
}

std::vector<std::string> MembershipStore::memberRoleIds(std::string_view tenantId,
                                                        std::string_view userId) {
  auto query = connection_.prepare(
      "SELECT role_id FROM tenant_member_roles WHERE tenant_id = ? AND user_id = ?"
      " ORDER BY role_id");
  query.bind(tenantId, userId);
  std::vector<std::string> ids;
  while (query.next()) ids.push_back(query.row().text(0));
  return ids;
}

std::vector<users::TenantMembership> MembershipStore::tenantMemberships(std::string_view userId) {
  std::vector<users::TenantMembership> memberships;
  {
    // The block ends this query before memberRoleIds prepares its own on the same connection.
    // Sorting by length first puts a code like "t2" before "t10", which plain text order would
    // reverse.
    auto query = connection_.prepare(
        "SELECT m.tenant_id, m.user_id, m.is_admin, m.enabled FROM tenant_members m"
        " JOIN tenants t ON t.id = m.tenant_id WHERE m.user_id = ?"
        " ORDER BY LENGTH(t.code), t.code");
    query.bind(userId);
    while (query.next()) {
      const Row row = query.row();
      memberships.push_back({row.text(0), row.text(1), row.boolean(2), row.boolean(3), {}});
    }
  }
  // Runs one more query per membership to fill the role list left empty above.
  for (auto& membership : memberships) {
    membership.roleIds = memberRoleIds(membership.tenantId, membership.userId);
  }
  return memberships;
}

std::optional<users::TenantMembership> MembershipStore::tenantMembership(std::string_view tenantId,
                                                                         std::string_view userId) {
  users::TenantMembership membership;
  {
    auto query = connection_.prepare(
        "SELECT tenant_id, user_id, is_admin, enabled FROM tenant_members"
        " WHERE tenant_id = ? AND user_id = ?");
    // Returning here tells "not a member" apart from a member without roles, who gets an empty
    // roleIds.
    if (!query.bind(tenantId, userId).next()) return std::nullopt;
    const Row row = query.row();
    membership = {row.text(0), row.text(1), row.boolean(2), row.boolean(3), {}};
  }
  membership.roleIds = memberRoleIds(tenantId, userId);
  return membership;
}

// A new platform member starts enabled, as the 1 is fixed in the SQL; an unset roleId means no
// role.
void MembershipStore::addPlatformMember(std::string_view userId,
                                        const std::optional<std::string>& roleId,
                                        std::string_view now) {
  connection_.execute(
      "INSERT INTO platform_members (user_id, role_id, enabled, created_at, updated_at)"
      " VALUES (?, ?, 1, ?, ?)",
      userId, roleId, now, now);
}

// Runs one insert for the member and one per role without opening a transaction itself, so all of
// them succeed or fail together only inside a transaction of the caller.
void MembershipStore::addTenantMember(const users::TenantMembership& membership,
                                      std::string_view now) {
  connection_.execute(
      "INSERT INTO tenant_members (tenant_id, user_id, is_admin, enabled, created_at, updated_at)"
      " VALUES (?, ?, ?, ?, ?, ?)",
      membership.tenantId, membership.userId, membership.isAdmin, membership.enabled, now, now);
  for (const auto& roleId : membership.roleIds) {
    connection_.execute(
        "INSERT INTO tenant_member_roles (tenant_id, user_id, role_id) VALUES (?, ?, ?)",
        membership.tenantId, membership.userId, roleId);
  }
}

// Changes only the flag and the time; the member's role rows stay, so enabling again brings back
// the same roles.
void MembershipStore::setTenantMemberEnabled(std::string_view tenantId, std::string_view userId,
                                             bool enabled, std::string_view now) {
  connection_.execute(
      "UPDATE tenant_members SET enabled = ?, updated_at = ? WHERE tenant_id = ? AND user_id = ?",
      enabled, now, tenantId, userId);
}

namespace {

// readRole reads these columns by position, so the order here and there must change together.
constexpr std::string_view kRoleColumns =
    "SELECT id, tenant_id, name, description, enabled, position, permissions FROM roles";

// Permissions that are not a JSON array come out as an empty list, so such a role grants nothing
// instead of failing the read.
users::Role readRole(const Row& row) {
  return users::Role{row.text(0),
                     row.optionalText(1),
                     row.text(2),
                     row.text(3),
                     row.boolean(4),
                     static_cast<int>(row.integer(5)),
                     fromJsonList(row.text(6))};
}

}  // namespace

std::optional<users::Role> MembershipStore::role(std::string_view id,
                                                 const std::optional<std::string>& tenantId) {
  // In SQL `tenant_id = NULL` is never true, so a role without a tenant needs the IS NULL form.
  // That form has one placeholder, which is why the second value is bound only when a tenant is
  // given.
  auto query = connection_.prepare(
      std::string(kRoleColumns) +
      (tenantId ? " WHERE id = ? AND tenant_id = ?" : " WHERE id = ? AND tenant_id IS NULL"));
  query.bind(id);
  if (tenantId) query.bindAt(2, std::string_view(*tenantId));
  if (!query.next()) return std::nullopt;
  return readRole(query.row());
}

std::vector<users::Role> MembershipStore::tenantRoles(std::string_view tenantId) {
  auto query = connection_.prepare(std::string(kRoleColumns) +
                                   " WHERE tenant_id = ? ORDER BY position, created_at, id");
  query.bind(tenantId);
  std::vector<users::Role> roles;
  while (query.next()) roles.push_back(readRole(query.row()));
  return roles;
}

// Replaces the permission list as a whole, so pass the full list and not just the changes. The
// tenant in the WHERE keeps a role id of another tenant from matching.
void MembershipStore::updateRole(const users::Role& role, std::string_view now) {
  connection_.execute(
      "UPDATE roles SET name = ?, description = ?, enabled = ?, position = ?, permissions = ?,"
      " updated_at = ? WHERE id = ? AND tenant_id = ?",
      role.name, role.description, role.enabled, role.position, toJsonList(role.permissions), now,
      role.id, role.tenantId);
}

// Does not check whether members still hold the role; roleHolders gives that number beforehand.
void MembershipStore::deleteRole(std::string_view tenantId, std::string_view roleId) {
  connection_.execute("DELETE FROM roles WHERE id = ? AND tenant_id = ?", roleId, tenantId);
}

// Disabled members count too, because the enabled flag is in tenant_members, which this query does
// not read.
std::int64_t MembershipStore::roleHolders(std::string_view tenantId, std::string_view roleId) {
  auto query = connection_.prepare(
      "SELECT COUNT(*) FROM tenant_member_roles WHERE tenant_id = ? AND role_id = ?");
  query.bind(tenantId, roleId).next();
  return query.row().integer(0);
}

// The caller supplies role.id, and both timestamps start at `now`.
void MembershipStore::insertRole(const users::Role& role, std::string_view now) {
  connection_.execute(
      "INSERT INTO roles (id, tenant_id, name, description, enabled, position, permissions,"
      " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      role.id, role.tenantId, role.name, role.description, role.enabled, role.position,
      toJsonList(role.permissions), now, now);
}

}  // namespace lx::store
