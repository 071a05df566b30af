#include "game_accounts/account_reader.h"

#include "auth/permissions.h"

namespace lx::game_accounts {

Visibility visibilityOf(const auth::Access& access) {
  Visibility visibility;
  visibility.cost = auth::can(access.subject, "account.cost");
  const bool edits = auth::can(access.subject, "account.edit");
  visibility.allLogins =
      auth::can(access.subject, "account.credentials") || (edits && access.subject.isAdmin);
  visibility.ownLogins = edits;
  visibility.userId = access.user.id;
  return visibility;
}

bool mayEdit(const auth::Access& access, const GameAccount& account, auth::PermissionKey key) {
  return auth::can(access.subject, key) &&
         (access.subject.isAdmin || account.createdBy == access.user.id);
}

}  // namespace lx::game_accounts
