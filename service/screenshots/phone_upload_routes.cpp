// Phone uploads: the desktop opens one (POST /phone-uploads) and shows its one-time link; the
// phone, without signing in, reads its label and sends pictures with the link's token
// (/public/phone-uploads/{token}); the desktop polls for them, each handed over once, and ends
// the upload when its dialog closes. The token is the phone's only right: random, kept only as
// its SHA-256, valid for 30 minutes, for a limited number of pictures and at a limited rate.
#include <chrono>
#include <string>

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "common/digest.h"
#include "common/ids.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "screenshots/lan_hosts.h"
#include "screenshots/picture_check.h"
#include "screenshots/picture_routes_support.h"
#include "screenshots/purposes.h"
#include "screenshots/screenshot_routes.h"
#include "store/picture_store.h"

namespace lx::screenshots {

namespace {

using nlohmann::json;

constexpr auto kUploadLifetime = std::chrono::minutes(30);
constexpr std::size_t kTokenBytes = 20;  // 160 random bits
constexpr std::int64_t kMostPicturesPerUpload = 20;
// Pictures sent in one minute, per upload and per sending address.
constexpr std::int64_t kMostSendsPerUploadMinute = 30;
constexpr std::int64_t kMostSendsPerAddressMinute = 60;
constexpr std::size_t kLongestLabel = 100;

http::ApiError expired() {
  return http::ApiError::notFound("二维码已失效，请在电脑上重新打开「手机扫码上传」");
}

std::string now(const Services& services) { return formatUtc(services.clock()); }

// Ends what has expired; done on every call, so that nothing outlives its time by much.
std::size_t purgeExpired(store::Connection& connection, const Services& services) {
  const auto at = services.clock();
  return store::PhoneUploadStore(connection)
      .purgeExpired(formatUtc(at), formatUtc(at - std::chrono::minutes(1)));
}

// The caller's own live upload; another user's or tenant's is as unknown as an ended one.
store::PhoneUpload ownUpload(http::Request& request, store::Connection& connection,
                             const Services& services) {
  const auto& access = auth::requireTenant(request);
  const auto upload = store::PhoneUploadStore(connection).find(request.param("id"), now(services));
  if (!upload || upload->tenantId != access.tenant->id || upload->userId != access.user.id) {
    throw expired();
  }
  return *upload;
}

// POST /phone-uploads {label, purpose}: {id, token, lanHosts}.
http::Reply startUpload(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "account.view");
  auth::require(request, "account.screenshots");
  const http::JsonBody body(request.json());
  const auto label = body.text("label").value_or("");
  if (characterCount(label) > kLongestLabel) {
    throw http::ApiError::validation("名称最多 " + std::to_string(kLongestLabel) + " 个字");
  }
  const auto purpose = body.text("purpose").value_or("game");
  if (!isSlotPurpose(purpose)) throw http::ApiError::validation("不支持的图片用途");
  const auto token = randomHex(kTokenBytes);
  const auto at = services.clock();
  store::PhoneUpload upload{newId(at),      access.tenant->id,
                            access.user.id, label,
                            purpose,        0,
                            formatUtc(at),  formatUtc(at + kUploadLifetime)};
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  purgeExpired(*connection, services);
  store::PhoneUploadStore(*connection).insert(upload, sha256Hex(token));
  transaction.commit();
  return http::Reply::json(
      {{"id", upload.id},
       {"token", token},
       {"lanHosts", lanHosts(services.settings.phoneUploadHosts, request.header("Host"))}},
      201);
}

// GET /phone-uploads/{id}: {received, items}, the items being the pictures not handed over yet.
http::Reply pollUpload(http::Request& request, Services& services) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  purgeExpired(*connection, services);
  const auto upload = ownUpload(request, *connection, services);
  json items = json::array();
  for (const auto& item : store::PhoneUploadStore(*connection).takeItems(upload.id)) {
    items.push_back({{"data", item.content.data},
                     {"mimeType", item.content.mimeType},
                     {"purpose", item.purpose}});
  }
  transaction.commit();
  auto reply = pictureAnswer({{"received", upload.received}, {"items", std::move(items)}});
  reply.header("Cache-Control", "no-store");
  return reply;
}

// DELETE /phone-uploads/{id}: the link stops working and waiting pictures are dropped.
http::Reply endUpload(http::Request& request, Services& services) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  purgeExpired(*connection, services);
  const auto upload = ownUpload(request, *connection, services);
  store::PhoneUploadStore(*connection).remove(upload.id);
  transaction.commit();
  return http::Reply::noContent();
}

std::optional<store::PhoneUpload> byToken(store::Connection& connection, const Services& services,
                                          const std::string& token) {
  if (token.size() != kTokenBytes * 2) return std::nullopt;
  return store::PhoneUploadStore(connection).findByToken(sha256Hex(token), now(services));
}

// GET /public/phone-uploads/{token}: {label, purpose}.
http::Reply publicUpload(http::Request& request, Services& services) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  purgeExpired(*connection, services);
  const auto upload = byToken(*connection, services, request.param("token"));
  transaction.commit();
  if (!upload) throw expired();
  auto reply = http::Reply::json({{"label", upload->label}, {"purpose", upload->purpose}});
  reply.header("Cache-Control", "no-store");
  return reply;
}

// Counts one send of `key` in the current minute, committed at once so that refused sends count
// too; true while the key stays within `most`.
bool countSend(store::Connection& connection, const Services& services, const std::string& key,
               std::int64_t most) {
  const auto minute = std::chrono::floor<std::chrono::minutes>(services.clock());
  store::Transaction transaction(connection);
  const auto hits = store::PhoneUploadStore(connection).countHit(key, formatUtc(minute));
  transaction.commit();
  return hits <= most;
}

http::ApiError throttled() { return {429, "TOO_MANY_REQUESTS", "上传太频繁，请稍后再试"}; }

// POST /public/phone-uploads/{token} {data, mimeType, purpose}: one picture for the desktop.
http::Reply publicSend(http::Request& request, Services& services) {
  auto connection = services.database.connect();
  // The address is counted before the token is looked at, so that guessing tokens is slow too.
  if (!countSend(*connection, services, "a:" + request.remoteAddress(),
                 kMostSendsPerAddressMinute)) {
    throw throttled();
  }
  const auto token = std::string(request.param("token"));
  {
    store::Transaction transaction(*connection);
    purgeExpired(*connection, services);
    const auto found = byToken(*connection, services, token);
    transaction.commit();
    if (!found) throw expired();
    if (!countSend(*connection, services, "t:" + found->id, kMostSendsPerUploadMinute)) {
      throw throttled();
    }
  }
  const http::JsonBody body(request.json());
  std::string purpose = body.text("purpose").value_or("");
  if (!purpose.empty() && !isSlotPurpose(purpose)) {
    throw http::ApiError::validation("不支持的图片用途");
  }
  const auto picture =
      checkPicture(body.rawText("data").value_or(""), body.text("mimeType").value_or(""));

  store::Transaction transaction(*connection);
  // Read again in the writing transaction: the upload may have ended meanwhile.
  const auto upload = byToken(*connection, services, token);
  if (!upload) throw expired();
  if (upload->received >= kMostPicturesPerUpload) {
    throw http::ApiError(409, "CONFLICT",
                         "本次最多上传 " + std::to_string(kMostPicturesPerUpload) +
                             " 张图片，请在电脑上重新打开「手机扫码上传」");
  }
  if (purpose.empty()) purpose = upload->purpose;
  store::PhoneUploadStore(*connection)
      .addItem(*upload, {newId(services.clock()), purpose, storedContent(picture)});
  transaction.commit();
  return http::Reply::noContent();
}

}  // namespace

void registerPhoneUploadJobs(jobs::JobHost& host, Services& services) {
  // Reads and sends end what has expired as they come; the sweep starts a period after the
  // start, so that it never competes with the service's first requests.
  jobs::JobOptions options;
  options.firstAfter = std::chrono::minutes(5);
  host.every(
      "phone-uploads.sweep", std::chrono::minutes(5),
      [&services](const jobs::JobRun&) {
        auto connection = services.database.connect();
        store::Transaction transaction(*connection);
        const auto ended = purgeExpired(*connection, services);
        transaction.commit();
        if (ended > 0)
          services.log.info("phone uploads: ended " + std::to_string(ended) + " expired");
      },
      options);
}

void registerPhoneUploadRoutes(http::Router& router, Services& services) {
  router.post("/api/v1/phone-uploads", withServices(services, startUpload));
  router.get("/api/v1/phone-uploads/{id}", withServices(services, pollUpload));
  router.del("/api/v1/phone-uploads/{id}", withServices(services, endUpload));

  http::RouteOptions open;
  open.isPublic = true;
  open.secretPath = true;
  router.get("/api/v1/public/phone-uploads/{token}", withServices(services, publicUpload), open);
  auto openPicture = pictureRoute();
  openPicture.isPublic = true;
  openPicture.secretPath = true;
  router.post("/api/v1/public/phone-uploads/{token}", withServices(services, publicSend),
              openPicture);
}

}  // namespace lx::screenshots
