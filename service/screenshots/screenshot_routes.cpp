/*
 * Serves, adds, deletes and reorders the pictures of one game account. The three changing handlers
 * go through editableAccount inside their own transaction, so the checks on the caller and the
 * account belong to the same unit as the change, and nothing takes effect before commit. Reading
 * asks for the account.view permission instead and runs in a read transaction. Refusals are
 * thrown, which leaves the handler before its commit. registerScreenshotRoutes binds the handlers
 * to their paths.
 */
#include "screenshots/screenshot_routes.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "game_accounts/account_service.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "screenshots/picture_check.h"
#include "screenshots/picture_routes_support.h"
#include "screenshots/purposes.h"
#include "store/game_account_store.h"
#include "store/picture_store.h"

namespace lx::screenshots {

namespace {

using nlohmann::json;

// Pictures an account may hold in all; enough for every slot many times over.
constexpr std::size_t kMostPicturesPerAccount = 200;

http::ApiError pictureNotFound() { return http::ApiError::notFound("图片不存在"); }

// The account the caller may change the pictures of: `account.screenshots`, the administrator
// or the account's creator, never a voided account.
game_accounts::GameAccount editableAccount(http::Request& request, store::Connection& connection) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "account.screenshots");
  auto account = store::GameAccountStore(connection, access.tenant->id).find(request.param("id"));
  if (!account) throw game_accounts::accountNotFound();
  if (const auto refusal = game_accounts::editRefusal(access, *account, std::nullopt)) {
    throw game_accounts::toError(*refusal);
  }
  return std::move(*account);
}

// GET /game-accounts/{id}/screenshots/{screenshotId}: {data, mimeType}.
http::Reply pictureContent(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "account.view");
  auto connection = services.database.connect();
  // The account and the picture are read in one transaction, so both answers belong to the same
  // state of the store.
  store::Transaction snapshot(*connection, store::TransactionMode::Read);
  const auto account =
      store::GameAccountStore(*connection, access.tenant->id).find(request.param("id"));
  if (!account) throw game_accounts::accountNotFound();
  const auto content = store::AccountPictureStore(*connection, access.tenant->id)
                           .content(account->id, request.param("screenshotId"));
  if (!content) throw pictureNotFound();
  snapshot.commit();
  return pictureAnswer(json{{"data", content->data}, {"mimeType", content->mimeType}});
}

// POST /game-accounts/{id}/screenshots {data, mimeType, purpose}: {id}. A one-picture purpose
// loses its earlier picture.
http::Reply uploadPicture(http::Request& request, Services& services) {
  // Tested here as well as in editableAccount, so a caller without the permission is turned away
  // before the body is parsed and the picture decoded.
  auth::requireTenant(request);
  auth::require(request, "account.screenshots");
  const http::JsonBody body(request.json());
  const auto purpose = body.text("purpose").value_or("");
  if (!isUploadablePurpose(purpose)) throw http::ApiError::validation("不支持的图片用途");
  // Decoding and hashing up to 5 MiB happen before the transaction is opened, so they do not
  // lengthen it. A missing field becomes an empty text, which checkPicture refuses.
  const auto picture =
      checkPicture(body.rawText("data").value_or(""), body.text("mimeType").value_or(""));
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  const auto account = editableAccount(request, *connection);
  store::AccountPictureStore pictures(*connection, account.tenantId);
  const auto current = pictures.list(account.id);
  if (holdsOnePicture(purpose)) {
    for (const auto& old : current) {
      // The removal and the add below share one commit, so a failure in between does not cost the
      // account its earlier picture.
      if (old.purpose == purpose) pictures.remove(account.id, old.id);
    }
  } else if (current.size() >= kMostPicturesPerAccount) {
    // Tested before the add: with 199 pictures one more is taken, with 200 it is refused.
    throw http::ApiError::validation("每个账号最多保存 " + std::to_string(kMostPicturesPerAccount) +
                                     " 张图片");
  }
  // The id is made here so that it can be sent back in the answer.
  const store::AccountPicture added{newId(), purpose, picture.sha256};
  pictures.add(account.id, added, storedContent(picture), formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::json({{"id", added.id}}, 201);
}

// DELETE /game-accounts/{id}/screenshots/{screenshotId}. Pictures made by business flows stay.
http::Reply deletePicture(http::Request& request, Services& services) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  const auto account = editableAccount(request, *connection);
  store::AccountPictureStore pictures(*connection, account.tenantId);
  const auto id = request.param("screenshotId");
  // The list is read first because the picture's purpose decides whether it may go.
  const auto current = pictures.list(account.id);
  const auto found = std::find_if(current.begin(), current.end(),
                                  [&](const auto& picture) { return picture.id == id; });
  if (found == current.end()) throw pictureNotFound();
  if (!isUploadablePurpose(found->purpose)) {
    throw http::ApiError(409, "CONFLICT", "业务流程生成的图片不可删除");
  }
  pictures.remove(account.id, id);
  transaction.commit();
  return http::Reply::noContent();
}

// POST /game-accounts/{id}/screenshots/order {ids}: every picture of the account, once each.
http::Reply orderPictures(http::Request& request, Services& services) {
  auth::requireTenant(request);
  auth::require(request, "account.screenshots");
  const http::JsonBody body(request.json());
  const auto ids = body.texts("ids");
  if (!ids) throw http::ApiError::validation("请提供图片顺序");
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  const auto account = editableAccount(request, *connection);
  store::AccountPictureStore pictures(*connection, account.tenantId);
  std::set<std::string> stored;
  for (const auto& picture : pictures.list(account.id)) stored.insert(picture.id);
  const std::set<std::string> sent(ids->begin(), ids->end());
  // A set drops repeats, so the first test finds them: for a stored a and b, the sent a, a, b
  // makes an equal set of 2 but a list of 3. The second test finds ids that are left out or
  // foreign. An empty list passes for an account without pictures.
  if (sent.size() != ids->size() || sent != stored) {
    throw http::ApiError(409, "CONFLICT", "图片顺序与账号现有图片不一致，请刷新后重试");
  }
  pictures.reorder(account.id, *ids);
  transaction.commit();
  return http::Reply::noContent();
}

}  // namespace

void registerScreenshotRoutes(http::Router& router, Services& services) {
  const std::string base = "/api/v1/game-accounts/{id}/screenshots";
  router.get(base + "/{screenshotId}", withServices(services, pictureContent));
  // pictureRoute sets this route's body limit to 6990508 + 65536 = 7056044 bytes, room for the
  // largest picture as base64 and the JSON around it; the other routes are registered without such
  // options.
  router.post(base, withServices(services, uploadPicture), pictureRoute());
  router.del(base + "/{screenshotId}", withServices(services, deletePicture));
  router.post(base + "/order", withServices(services, orderPictures));
}

}  // namespace lx::screenshots
