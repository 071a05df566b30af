// Who may set another user's password in the platform workspace. The platform users list shows
// the same answer as each row's `canResetPassword`.
#pragma once

#include "auth/access.h"
#include "store/database.h"
#include "users/user.h"

namespace lx::users {

// Never the caller itself (the own password is changed with the current one) nor the super
// administrator (who keeps the own password); otherwise the super administrator may, and an
// operator holding `platform.users.reset-password` or `platform.users.manage` may reset users
// whose platform role grants nothing beyond the operator's own keys.
bool mayResetPassword(store::Connection& connection, const auth::Access& caller,
                      const User& target);

}  // namespace lx::users
