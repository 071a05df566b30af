// The rules of changing a game account, once for the editor, the actions and the batch
// changes: who may edit an account, and how a change is saved (the next version and the time
// of the change, a write that succeeds only on the version that was read, and one history
// record per changed field). Handlers parse, call these, and answer.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/services.h"
#include "auth/access.h"
#include "auth/permissions.h"
#include "game_accounts/account.h"
#include "game_accounts/account_changes.h"
#include "game_accounts/account_reader.h"
#include "game_accounts/idempotency.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "http/request.h"
#include "store/database.h"
#include "store/game_account_store.h"

namespace lx::game_accounts {

http::ApiError accountNotFound();
http::ApiError versionConflict();

// Why an account may not be edited by the caller.
struct EditRefusal {
  int status;
  std::string_view code;
  std::string_view message;  // Chinese, shown as is (also as a batch item's reason)
};

// The edit rule: only the tenant's administrator or the account's creator, never a voided
// account, and a version the caller sent must be the stored one. (The permission itself,
// `account.edit` or `account.batch`, is the route's.)
std::optional<EditRefusal> editRefusal(const auth::Access& access, const GameAccount& account,
                                       std::optional<std::int64_t> sentVersion);
http::ApiError toError(const EditRefusal& refusal);

// Saves `account`, changed from `before` (as read in this transaction): the next version and
// `origin.at` as its update time, written only while the stored version is still
// `before.version`, and the changed fields in the history. The account as read back, or
// nothing when someone else wrote it in between.
std::optional<GameAccount> saveChange(store::Connection& connection, store::GameAccountStore& store,
                                      const GameAccount& before, GameAccount account,
                                      bool passwordChanged, const ChangeOrigin& origin);

// The start of a sealed write of the inventory (create, update): the caller in a tenant
// with `permission`, the opened body, its idempotency key and the writing transaction.
// `replayed` holds the earlier answer when the key was used before with the same body.
class SealedAccountWrite {
 public:
  SealedAccountWrite(http::Request& request, Services& services, auth::PermissionKey permission);

  const auth::Access& access;
  const Visibility visibility;
  const nlohmann::json opened;
  const http::JsonBody body;
  const IdempotentCall call;
  store::ConnectionLease connection;
  store::Transaction transaction;
  std::optional<http::Reply> replayed;

  // Remembers the answer under the key, commits, and answers.
  http::Reply finish(const nlohmann::json& answer, int status);
};

}  // namespace lx::game_accounts
