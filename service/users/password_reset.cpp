/*
 * Decides whether a platform caller may reset a target's password, settling what it can from the
 * two users and the caller's keys before it reads the target's role from the store.
 */
#include "users/password_reset.h"

#include <algorithm>

#include "store/membership_store.h"

namespace lx::users {

bool mayResetPassword(store::Connection& connection, const auth::Access& caller,
                      const User& target) {
  if (caller.workspace != auth::Workspace::Platform) return false;
  // Comes before the super administrator's grant below, which would otherwise cover its own
  // account too.
  if (target.id == caller.user.id || target.isSuperAdmin) return false;
  if (caller.user.isSuperAdmin) return true;
  if (!auth::canAny(caller.subject, {"platform.users.reset-password", "platform.users.manage"})) {
    return false;
  }
  store::MembershipStore memberships(connection);
  const auto membership = memberships.platformMembership(target.id);
  if (!membership || !membership->roleId) return true;
  const auto role = memberships.role(*membership->roleId, std::nullopt);
  if (!role || !role->enabled) return true;
  // A target role with keys A and B is refused to a caller holding just A; an empty key list
  // passes.
  return std::all_of(role->permissions.begin(), role->permissions.end(), [&](const auto& key) {
    return auth::can(caller.subject, auth::PermissionKey::fromText(key));
  });
}

}  // namespace lx::users
