/*
 * Turns the caller's permissions into Visibility flags, so that filters, figures and JSON follow
 * one reading of the rights.
 */
#include "game_accounts/account_reader.h"

#include "auth/permissions.h"

namespace lx::game_accounts {

Visibility visibilityOf(const auth::Access& access) {
  Visibility visibility;
  visibility.cost = auth::can(access.subject, "account.cost");
  const bool edits = auth::can(access.subject, "account.edit");
  // An editing admin sees logins even without the credentials right; being admin alone is not
  // enough.
  visibility.allLogins =
      auth::can(access.subject, "account.credentials") || (edits && access.subject.isAdmin);
  visibility.ownLogins = edits;
  visibility.userId = access.user.id;
  return visibility;
}

}  // namespace lx::game_accounts
