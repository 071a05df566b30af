/*
 * Decides whether an account may be edited and saves the change under a version check. A handler
 * asks editRefusal first, then gives saveChange the account as read and as changed. For sealed
 * requests, SealedAccountWrite opens the transaction and finish commits it.
 */
#include "game_accounts/account_service.h"

#include "auth/request_context.h"
#include "common/utc_time.h"

namespace lx::game_accounts {

http::ApiError accountNotFound() { return http::ApiError::notFound("账号不存在"); }

http::ApiError versionConflict() {
  return http::ApiError(409, "VERSION_CONFLICT", "账号已被他人修改，请刷新后重试");
}

std::optional<EditRefusal> editRefusal(const auth::Access& access, const GameAccount& account,
                                       std::optional<std::int64_t> sentVersion) {
  // The order picks the answer: a caller who is neither administrator nor creator gets 403 even
  // for a voided account or a stale version.
  if (!access.subject.isAdmin && account.createdBy != access.user.id) {
    return EditRefusal{403, "FORBIDDEN", "只能修改自己录入的账号"};
  }
  if (account.health == Health::Void) return EditRefusal{409, "CONFLICT", "作废号不可修改"};
  if (sentVersion && *sentVersion != account.version) {
    return EditRefusal{409, "VERSION_CONFLICT", "账号已被他人修改，请刷新后重试"};
  }
  return std::nullopt;
}

http::ApiError toError(const EditRefusal& refusal) {
  return http::ApiError(refusal.status, std::string(refusal.code), std::string(refusal.message));
}

std::optional<GameAccount> saveChange(store::Connection& connection, store::GameAccountStore& store,
                                      const GameAccount& before, GameAccount account,
                                      bool passwordChanged, const ChangeOrigin& origin) {
  account.version = before.version + 1;
  account.updatedAt = origin.at;
  // With version 7 read, this writes 8 only while 7 is still stored; a lost race returns before
  // any history is recorded.
  if (!store.update(account, before.version)) return std::nullopt;
  auto after = store.find(account.id);
  recordChanges(connection, before, *after, passwordChanged, origin);
  return after;
}

// Members initialise in declaration order, so the permission is checked before the body is opened,
// and the replay lookup runs inside the transaction.
SealedAccountWrite::SealedAccountWrite(http::Request& request, Services& services,
                                       auth::PermissionKey permission)
    : access((auth::requireTenant(request), auth::require(request, permission))),
      visibility(visibilityOf(access)),
      opened(services.sealedBodies.open(request)),
      body(opened),
      call(request, access.tenant->id, access.user.id, opened, services.clock()),
      connection(services.database.connect()),
      transaction(*connection),
      replayed(call.replay(*connection)) {}

http::Reply SealedAccountWrite::finish(const nlohmann::json& answer, int status) {
  // Stored before the commit, so the answer and the account change are kept or lost together.
  call.remember(*connection, answer, status);
  transaction.commit();
  return http::Reply::json(answer, status);
}

}  // namespace lx::game_accounts
