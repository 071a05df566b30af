/*
 * Serves a tenant's stores on the trading platforms: listing, adding, changing and deleting them,
 * and taking over a browser session from a pasted cURL. Each handler gets the tenant id from its
 * permission check and reaches stores only through a ChannelAccountStore made for that tenant.
 * Saved credentials are not tried here: resetSignIn just marks the store as waiting for a sign-in.
 * An import, in contrast, checks its session with the platform before storing it. Registration
 * also installs storeGate, through which platform tasks learn whether a store is signed in and how
 * long it pauses.
 */
#include "channel_accounts/channel_account_routes.h"

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "channel_accounts/curl_import.h"
#include "channel_accounts/distribution.h"
#include "channel_accounts/store_records.h"
#include "channel_accounts/store_sign_in.h"
#include "common/ids.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "http/list_query.h"
#include "jwe/opener.h"
#include "platform_tasks/task_engine.h"

namespace lx::channel_accounts {

namespace {

using nlohmann::json;

constexpr std::int64_t kDefaultPageSize = 100;
// A pasted cURL of 64 K characters, sealed.
constexpr std::size_t kImportBodyLimit = std::size_t{512} * 1024;

http::ApiError storeNotFound() { return http::ApiError::notFound("店铺不存在或已删除"); }

std::string tenantOf(http::Request& request, std::string_view permission) {
  // Must come before the next line, which follows the tenant pointer and so needs a request that
  // belongs to a tenant.
  auth::requireTenant(request);
  return auth::require(request, auth::PermissionKey::fromText(permission)).tenant->id;
}

// An enabled platform that takes stores; 400 otherwise.
store::Platform storePlatform(store::Connection& connection, const std::string& code) {
  if (code.empty()) throw http::ApiError::validation("请选择平台");
  auto platform = platformOf(connection, code);
  // Being listed is not enough: listStores may know other platforms, but stores are added for
  // these two codes only.
  if (!platform || (code != "pangxie" && code != "panzhi")) {
    throw http::ApiError::validation("不支持该平台");
  }
  // createStore and importSession both pass through here, so a closed platform takes neither.
  // updateStore has its own, narrower check, because existing stores stay editable.
  if (!platform->enabled) throw http::ApiError::validation("该平台已停用，不能添加店铺");
  return *platform;
}

json answerOf(store::Connection& connection, const store::ChannelAccountRecord& record) {
  // Looks the platform up on every call, which suits a single store; listStores reads the
  // platforms once for its whole page.
  return storeJson(record, platformOf(connection, record.channelCode));
}

// The store waits for a sign-in when it can sign in by itself, else for one by hand.
void resetSignIn(store::ChannelAccountRecord& record) {
  // externalUserId is left in place, so a later import of the same platform user still finds this
  // store.
  record.sessionSealed.clear();
  // Both halves are needed: an enabled store with a login account but no password becomes
  // unverified, and with both it becomes connecting.
  const bool canSignIn = !record.loginAccountSealed.empty() && !record.passwordSealed.empty();
  record.connectionStatus = std::string(record.enabled && canSignIn ? kConnecting : kUnverified);
  record.loginError.clear();
  record.checkedAt.reset();
}

http::Reply listStores(http::Request& request, Services& services) {
  const auto tenantId = tenantOf(request, "platforms.view");
  // Paging is optional. Without it the first 100 stores are answered, while total still counts
  // every match.
  const auto page = http::readOptionalPage(request, kDefaultPageSize)
                        .value_or(store::PageWindow{kDefaultPageSize, 0});
  store::ChannelAccountFilter filter;
  filter.keyword = trimmed(request.query("keyword").value_or(""));
  filter.channelCode = trimmed(request.query("channelCode").value_or(""));
  filter.limit = page.limit;
  filter.offset = page.offset;
  auto connection = services.database.connect();
  // One read transaction covers the stores, the platforms and the count, so that total fits the
  // items beside it.
  store::Transaction snapshot(*connection, store::TransactionMode::Read);
  store::ChannelAccountStore stores(*connection, tenantId);
  const auto platforms = store::listPlatforms(*connection);
  json items = json::array();
  for (const auto& record : stores.list(filter)) {
    // Stays empty when the store's platform is not in the list; the store is answered all the
    // same.
    std::optional<store::Platform> platform;
    for (const auto& entry : platforms) {
      if (entry.code == record.channelCode) platform = entry;
    }
    items.push_back(storeJson(record, platform));
  }
  const auto total = stores.count(filter);
  snapshot.commit();
  return http::Reply::json(http::listAnswer(std::move(items), total));
}

http::Reply createStore(http::Request& request, Services& services) {
  const auto tenantId = tenantOf(request, "platforms.manage");
  // Read through sealedBodies and not request.json(), because this route takes both sealed and
  // plain bodies.
  const auto sent = services.sealedBodies.body(request);
  const http::JsonBody body(sent);
  // Taken before the transaction opens, so a body refused for its credentials costs no database
  // work.
  const auto credentials = credentialsOf(body);
  const auto now = formatUtc(services.clock());

  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  const auto platform = storePlatform(*connection, body.text("channelCode").value_or(""));
  store::ChannelAccountRecord record;
  record.id = newId();
  record.tenantId = tenantId;
  record.channelCode = platform.code;
  // The defaults go in first, so that the fields applied below can replace them.
  record.accountType = "merchant";
  record.enabled = body.flag("enabled").value_or(true);
  // Stored as JSON text from the start, since storeGate reads the pause between tasks out of it.
  record.distribution = toJson(Distribution{}).dump();
  record.createdAt = record.updatedAt = now;
  applyFields(body, record);
  const StoreSecrets secrets(services.secrets);
  if (credentials.loginAccount) secrets.setLoginAccount(record, *credentials.loginAccount);
  if (credentials.password) secrets.setPassword(record, *credentials.password);
  // Has to come after the credentials and the enabled flag are in the record, as it chooses the
  // status from them.
  resetSignIn(record);
  store::ChannelAccountStore(*connection, tenantId).insert(record);
  auto answer = answerOf(*connection, record);
  transaction.commit();
  return http::Reply::json(answer, 201);
}

http::Reply updateStore(http::Request& request, Services& services) {
  const auto tenantId = tenantOf(request, "platforms.manage");
  const auto sent = services.sealedBodies.body(request);
  const http::JsonBody body(sent);
  const auto credentials = credentialsOf(body);
  // One instant serves both uses: as text for updatedAt and as a time point for cancelling tasks.
  const auto nowPoint = services.clock();
  const auto now = formatUtc(nowPoint);

  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::ChannelAccountStore stores(*connection, tenantId);
  auto record = stores.find(request.param("id"));
  if (!record) throw storeNotFound();
  // Sending the present code back is accepted; only another platform is refused.
  if (const auto code = body.text("channelCode"); code && *code != record->channelCode) {
    throw http::ApiError::validation("创建后不可更换平台");
  }
  // The store as it was. The checks below compare with it, so that sending an unchanged value
  // triggers nothing.
  const auto before = *record;
  applyFields(body, *record);
  if (const auto enabled = body.flag("enabled")) record->enabled = *enabled;
  const auto platform = platformOf(*connection, record->channelCode);
  // Only switching on needs an open platform. A store that was already on when its platform closed
  // can still be edited or switched off.
  if (record->enabled && !before.enabled && !(platform && platform->enabled)) {
    throw http::ApiError::conflict("平台已停用，不能启用店铺");
  }
  const StoreSecrets secrets(services.secrets);
  if (credentials.loginAccount) secrets.setLoginAccount(*record, *credentials.loginAccount);
  if (credentials.password) secrets.setPassword(*record, *credentials.password);

  std::optional<std::string> stopReason;
  // The two reasons exclude each other, with switching off first: a request that does both cancels
  // the tasks with the reason that the store was disabled.
  if (before.enabled && !record->enabled) {
    stopReason = "店铺已停用";
  } else if (before.accountType != record->accountType) {
    stopReason = "店铺账号身份已修改，需要重新登录";
  }
  // Switched on or off, a new identity, or new credentials for a store that is not signed in
  // (a signed-in one keeps its session and uses them when it expires): it signs in afresh.
  const bool newCredentials = (credentials.loginAccount || credentials.password) &&
                              record->enabled && record->connectionStatus != kVerified &&
                              record->connectionStatus != kConnecting;
  // A new password for a verified store is only sealed, and the session stays. For an enabled,
  // unverified store with a saved login account it leads to connecting. A store already connecting
  // keeps its status, and a new name alone touches none of this.
  if (stopReason || (!before.enabled && record->enabled) || newCredentials) resetSignIn(*record);
  record->updatedAt = now;
  stores.update(*record);
  if (stopReason) {
    // Runs on the same connection before the commit, so the changed store and its cancelled tasks
    // are stored together.
    platform_tasks::cancelStoreItems(*connection, tenantId, record->id, *stopReason,
                                     services.taskRunners, nowPoint);
  }
  auto answer = storeJson(*record, platform);
  transaction.commit();
  return http::Reply::json(answer);
}

http::Reply deleteStore(http::Request& request, Services& services) {
  const auto tenantId = tenantOf(request, "platforms.manage");
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::ChannelAccountStore stores(*connection, tenantId);
  const auto record = stores.find(request.param("id"));
  if (!record) throw storeNotFound();
  const auto platform = platformOf(*connection, record->channelCode);
  // Switching off first makes updateStore cancel the store's tasks. When the platform is closed or
  // no longer listed, an enabled store may be deleted directly.
  if (record->enabled && platform && platform->enabled) {
    throw http::ApiError::conflict("请先停用店铺再删除");
  }
  // Holds for disabled stores too: one with listings, tasks or sync records can be switched off
  // but not removed, so those records keep their store.
  if (stores.hasTasks(record->id)) {
    throw http::ApiError::conflict("有上架、任务或同步记录的店铺只能停用");
  }
  stores.remove(record->id);
  transaction.commit();
  return http::Reply::noContent();
}

// GET /account-sync/stores: every store for the inventory sync, with `syncStatus` "排队" or
// "执行中" while a sync of it is queued or running.
http::Reply syncStores(http::Request& request, Services& services) {
  const auto tenantId = tenantOf(request, "platforms.sync");
  auto connection = services.database.connect();
  store::Transaction snapshot(*connection, store::TransactionMode::Read);
  store::ChannelAccountStore stores(*connection, tenantId);
  // Maps a store id to the state of its sync. It is read in the same snapshot as the stores, so
  // the two belong together.
  const auto running =
      stores.runningParts(platform_tasks::text(platform_tasks::TaskType::SyncAccounts));
  store::ChannelAccountFilter all;
  // The list is not paged; this limit caps the answer at 10000 stores.
  all.limit = 10000;
  json items = json::array();
  for (const auto& record : stores.list(all)) {
    // Built in full and then cut down to the members below. `at` throws when one is absent, so
    // renaming a member in storeJson has to be followed in this list.
    const auto store = answerOf(*connection, record);
    const auto part = running.find(record.id);
    json item = json::object();
    for (const auto* key :
         {"id", "enabled", "channelEnabled", "connectionStatus", "channelCode", "channelName",
          "storeName", "notes", "externalUserId", "accountType", "iconUrl"}) {
      item[key] = store.at(key);
    }
    // An empty text means that no sync of the store is queued or running.
    item["syncStatus"] = part == running.end() ? std::string() : part->second;
    items.push_back(std::move(item));
  }
  snapshot.commit();
  return http::Reply::json({{"items", std::move(items)}});
}

[[noreturn]] void refusedImport(const platform_gateway::PlatformFailure& failure) {
  using Kind = platform_gateway::PlatformFailure::Kind;
  // An expired or refused session is the user's to mend and is answered as invalid input; anything
  // else is a 502, since pasting again would not help. Every branch throws, so importSession goes
  // on only with a user id from the platform.
  switch (failure.kind()) {
    case Kind::SessionExpired:
      throw http::ApiError::validation("登录态已失效，请在浏览器重新登录后再复制");
    case Kind::Refused:
      throw http::ApiError::validation(std::string("平台拒绝了该登录态：") + failure.what());
    default:
      throw http::ApiError(502, "PLATFORM_UNAVAILABLE", "平台暂时无法访问，请稍后再试");
  }
}

// POST /channel-accounts/session-import {channelCode, accountType, curl, loginAccount,
// storeName, dryRun}: the pasted request is read as text and only its sign-in headers are sent,
// to the platform's own address, to learn the platform user. Importing the same platform user
// again refreshes that store instead of adding another.
http::Reply importSession(http::Request& request, Services& services) {
  const auto tenantId = tenantOf(request, "platforms.manage");
  const auto sent = services.sealedBodies.body(request);
  const http::JsonBody body(sent);
  // Only the check for emptiness uses a trimmed copy; parseCurl gets the text as it was pasted.
  const auto curl = body.rawText("curl").value_or("");
  if (trimmed(curl).empty()) throw http::ApiError::validation("请粘贴登录态 cURL");
  const auto credentials = credentialsOf(body);
  const bool dryRun = body.flag("dryRun").value_or(false);
  store::Platform platform;
  {
    // This connection is closed again before the platform is called, so none is held while waiting
    // for it.
    auto connection = services.database.connect();
    platform = storePlatform(*connection, body.text("channelCode").value_or(""));
  }
  const auto& dialect = services.gateway.dialect(platform.code);
  const auto pasted = parseCurl(curl);
  platform_gateway::StoreSession session{
      sessionHeadersFrom(pasted, dialect.baseUrl(), dialect.sessionHeaders(), platform.name)};
  std::string externalUserId;
  try {
    // Checked from the service itself: the import is the way in without a login machine.
    platform_gateway::DirectTransport direct;
    externalUserId = dialect.profile(direct, session).externalUserId;
  } catch (const platform_gateway::PlatformFailure& failure) {
    refusedImport(failure);
  }
  // A dry run makes the real platform call but stops before any write, so the client can show
  // whose session was pasted.
  if (dryRun) return http::Reply::json({{"externalUserId", externalUserId}});

  const auto now = formatUtc(services.clock());
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::ChannelAccountStore stores(*connection, tenantId);
  // Searched within this tenant only: the same platform user in another tenant's list is not
  // touched.
  const auto existing = stores.byExternalUser(platform.code, externalUserId);
  store::ChannelAccountRecord record;
  const bool adding = existing.empty();
  if (adding) {
    record.id = newId();
    record.tenantId = tenantId;
    record.channelCode = platform.code;
    record.accountType = "merchant";
    record.enabled = true;
    record.distribution = toJson(Distribution{}).dump();
    record.createdAt = now;
  } else {
    // The first match is refreshed. It keeps its id, createdAt, enabled flag, saved credentials
    // and distribution unless they are set below.
    record = existing.front();
  }
  json fields = json::object();
  // The type counts for a new store only. Changing it on an existing one is left to updateStore,
  // which also cancels the store's tasks and signs it out.
  if (body.has("accountType") && adding)
    fields["accountType"] = body.text("accountType").value_or("");
  // An empty name is passed over, so refreshing a store cannot blank the name it has.
  if (const auto name = body.text("storeName"); name && !name->empty()) fields["storeName"] = *name;
  // Gets a body made of just these two members, so other members sent with the import cannot
  // change the store.
  applyFields(http::JsonBody(fields), record);
  const StoreSecrets secrets(services.secrets);
  // A password sent along is not saved. The store lives on the imported session and signs in by
  // itself later only if it already had both credentials.
  if (credentials.loginAccount) secrets.setLoginAccount(record, *credentials.loginAccount);
  secrets.setSession(record, session);
  record.externalUserId = externalUserId;
  record.connectionStatus = std::string(record.enabled ? kVerified : kUnverified);
  // A disabled store keeps no session. Nothing is lost by that, as switching it on goes through
  // resetSignIn, which clears the session anyway.
  if (!record.enabled) record.sessionSealed.clear();
  record.loginError.clear();
  record.checkedAt = now;
  record.updatedAt = now;
  // Both paths share the fields set above and differ only here and in the answer: 201 for an added
  // store, 200 for a refreshed one.
  if (adding) {
    stores.insert(record);
  } else {
    stores.update(record);
  }
  transaction.commit();
  return http::Reply::json({{"id", record.id},
                            {"externalUserId", record.externalUserId},
                            {"storeName", record.storeName},
                            {"channelName", platform.name}},
                           adding ? 201 : 200);
}

}  // namespace

void registerChannelAccountRoutes(http::Router& router, Services& services) {
  const auto bind = [&services](ServiceHandler handler) { return withServices(services, handler); };
  router.get("/api/v1/channel-accounts", bind(listStores));
  // Their bodies may carry a platform password or session: sealed or plain.
  router.post("/api/v1/channel-accounts", bind(createStore), jwe::sealedOrPlainRoute());
  router.patch("/api/v1/channel-accounts/{id}", bind(updateStore), jwe::sealedOrPlainRoute());
  router.del("/api/v1/channel-accounts/{id}", bind(deleteStore));
  router.get("/api/v1/account-sync/stores", bind(syncStores));
  router.post("/api/v1/channel-accounts/session-import", bind(importSession),
              jwe::sealedOrPlainRoute(kImportBodyLimit));

  // Platform tasks start in a store once it is signed in and its pause has passed.
  services.taskRunners.storeGate =
      [](store::Connection& connection, const std::string& tenantId,
         const std::string& channelId) -> std::optional<platform_tasks::StoreGate> {
    // Uses the caller's connection and looks only among the given tenant's stores; a store that is
    // not found gives no gate at all.
    const auto record = store::ChannelAccountStore(connection, tenantId).find(channelId);
    if (!record) return std::nullopt;
    platform_tasks::StoreGate gate;
    // Disabled counts as not signed in, whatever the status says, so tasks do not start in a store
    // that is switched off.
    gate.signedIn = record->enabled && record->connectionStatus == kVerified;
    // Read from the record at each call, so a changed pause applies from the next look: an
    // intervalSeconds of 30 gives 30 seconds.
    gate.interval = std::chrono::seconds(readDistribution(record->distribution).intervalSeconds);
    return gate;
  };
}

void registerChannelAccountJobs(jobs::JobHost& host, Services& services) {
  registerStoreJobs(host, services);
}

}  // namespace lx::channel_accounts
