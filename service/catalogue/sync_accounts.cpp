/*
 * Keeps the operator's own account on each trading platform and turns its saved credentials into a
 * live session. The routes and addSyncAccount only write the sealed record and mark it connecting.
 * A job picks such records up every two seconds, calls the platform while holding no transaction
 * of its own, and stores the outcome. Callers then take a ready session from readerFor and report
 * a dead one through syncSessionEnded, which queues the account again if it has credentials.
 * updatedAt ties these together: a sign-in result is dropped when the record's updatedAt has moved
 * since the job read it.
 */
#include "catalogue/sync_accounts.h"

#include "agents/agent_presence.h"
#include "app/route_binding.h"
#include "auth/request_context.h"
#include "channel_accounts/store_records.h"
#include "common/ids.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "platform_gateway/agent_transport.h"
#include "store/platform_store.h"

namespace lx::catalogue {

namespace {

using nlohmann::json;
using store::SyncAccountRecord;

// The stored values of connectionStatus. The job takes up only connecting accounts and readerFor
// accepts only verified ones; unverified and expired accounts are left alone until something
// changes them.
constexpr std::string_view kUnverified = "unverified";
constexpr std::string_view kConnecting = "connecting";
constexpr std::string_view kVerified = "verified";
constexpr std::string_view kExpired = "expired";
// A failed sign-in is tried again after this.
constexpr std::chrono::seconds kSignInRetry{30};
constexpr std::size_t kLongestPassword = 200;

// Ties a sealed value to its field and its record: the password of id 7 gets
// "sync-account-password:7". Sealing and opening must pass the same context, so the id has to be
// set before anything is sealed, and this format cannot change while stored values exist.
std::string sealContext(std::string_view what, const SyncAccountRecord& record) {
  return "sync-account-" + std::string(what) + ":" + record.id;
}

// Asked only when an account is created through the route. A further code here also needs its name
// in readerFor, which tells just these two apart.
bool syncable(std::string_view code) { return code == "pangxie" || code == "panzhi"; }

json accountJson(const SyncAccountRecord& r) {
  // The sealed members stay out of the answer. credentialBound looks at the password alone, while
  // hasCredentials wants the login account as well.
  return {{"id", r.id},
          {"channelCode", r.channelCode},
          {"accountType", r.accountType},
          {"enabled", r.enabled},
          {"connectionStatus", r.connectionStatus},
          {"loginError", r.loginError},
          {"externalUserId", r.externalUserId},
          {"loginAccountMasked", r.loginAccountMasked},
          {"credentialBound", !r.passwordSealed.empty()},
          {"notes", r.notes},
          {"updatedAt", r.updatedAt}};
}

std::optional<std::string> opened(const crypto::SecretBox& box, const std::string& sealed,
                                  const std::string& context) {
  // A value that was never saved gives nullopt, which signIn handles like one that cannot be read:
  // it reports an error and does not call the platform.
  if (sealed.empty()) return std::nullopt;
  return box.open(sealed, context);
}

// A sign-in, once the account has both halves of its credentials.
bool hasCredentials(const SyncAccountRecord& r) {
  return !r.loginAccountSealed.empty() && !r.passwordSealed.empty();
}

// Signed out: waits for the job when it has credentials, else for the operator.
void signOut(SyncAccountRecord& r) {
  r.sessionSealed.clear();
  r.externalUserId.clear();
  // A disabled account becomes unverified even with full credentials, since the job skips it.
  // Switching it on again comes back through here and queues it.
  r.connectionStatus = std::string(hasCredentials(r) && r.enabled ? kConnecting : kUnverified);
  // Without a checkedAt there is no retry wait to sit out, so the job can take the account on its
  // next run.
  r.checkedAt.reset();
}

// Applies the editable members of a body; true when the sign-in no longer holds.
bool applyBody(const http::JsonBody& body, SyncAccountRecord& r, const crypto::SecretBox& box) {
  // A refused member can leave r half changed. Both callers store r only after this returns, so a
  // throw keeps the saved record as it was.
  bool identityChanged = false;
  // The type is read for pangxie alone. For another platform the member is ignored without an
  // error and the account keeps the type it has.
  if (body.has("accountType") && r.channelCode == "pangxie") {
    const auto type = body.text("accountType").value_or("merchant");
    if (type != "merchant" && type != "personal") {
      throw http::ApiError::validation("账号类型须为商家身份或个人身份");
    }
    // Sending the type the account already has keeps the session; going from merchant to personal
    // ends it.
    identityChanged = identityChanged || type != r.accountType;
    r.accountType = type;
  }
  if (body.has("notes")) {
    const auto notes = body.text("notes").value_or("");
    if (characterCount(notes) > 1000) throw http::ApiError::validation("备注最多 1000 个字");
    r.notes = notes;
  }
  // Only a real switch counts, so a client that sends enabled: true for an account that is on does
  // not sign it out.
  if (const auto enabled = body.flag("enabled"); enabled && *enabled != r.enabled) {
    r.enabled = *enabled;
    identityChanged = true;
  }
  // Either credential may come alone. One that is sent always counts as a change, because it is
  // not compared with the sealed value: sending the same password again makes the account sign in
  // afresh.
  const auto credentials = channel_accounts::credentialsOf(body, kLongestPassword);
  if (credentials.loginAccount) {
    r.loginAccountSealed = box.seal(*credentials.loginAccount, sealContext("login", r));
    // Masked while the plain text is at hand, so that lists can show the account without opening
    // the sealed value.
    r.loginAccountMasked = channel_accounts::maskedAccount(*credentials.loginAccount);
    identityChanged = true;
  }
  if (credentials.password) {
    r.passwordSealed = box.seal(*credentials.password, sealContext("password", r));
    identityChanged = true;
  }
  return identityChanged;
}

http::ApiError accountNotFound() { return http::ApiError::notFound("同步账号不存在"); }

// ---- routes ----

http::Reply listChannels(http::Request& request, Services& services) {
  auth::requirePlatform(request);
  auth::require(request, "platform.channels.view");
  auto connection = services.database.connect();
  json items = json::array();
  for (const auto& p : store::listPlatforms(*connection)) {
    items.push_back(
        {{"id", p.code},
         {"code", p.code},
         {"name", p.name},
         {"iconUrl", p.iconUrl},
         {"enabled", p.enabled},
         {"loginUrl", p.loginUrl.starts_with("http://") || p.loginUrl.starts_with("https://")
                          ? p.loginUrl
                          : std::string()}});
  }
  return http::Reply::json({{"items", items}, {"total", items.size()}});
}

http::Reply changeChannel(http::Request& request, Services& services) {
  auth::requirePlatform(request);
  auth::require(request, "platform.channels.manage");
  const http::JsonBody body(request.json());
  const auto enabled = body.flag("enabled");
  // A body without the flag is refused instead of being read as false, which would close the
  // platform for every tenant.
  if (!enabled) throw http::ApiError::validation("请选择启用或禁用");
  auto connection = services.database.connect();
  if (!store::setPlatformEnabled(*connection, request.param("code"), *enabled)) {
    throw http::ApiError::notFound("交易平台不存在");
  }
  services.log.info("platform " + request.param("code") + (*enabled ? ": opened" : ": closed"));
  return http::Reply::json({{"code", request.param("code")}, {"enabled", *enabled}});
}

http::Reply listAccounts(http::Request& request, Services& services) {
  auth::requirePlatform(request);
  auth::require(request, "platform.channels.view");
  auto connection = services.database.connect();
  json items = json::array();
  for (const auto& account : store::SyncAccountStore(*connection).list()) {
    items.push_back(accountJson(account));
  }
  return http::Reply::json({{"items", items}});
}

http::Reply createAccount(http::Request& request, Services& services) {
  auth::requirePlatform(request);
  auth::require(request, "platform.channels.manage");
  const http::JsonBody body(request.json());
  SyncAccountRecord r;
  // Set before applyBody, which seals the credentials with the id in their context.
  r.id = newId();
  r.channelCode = body.text("channelCode").value_or("");
  if (!syncable(r.channelCode)) throw http::ApiError::validation("该交易平台不支持同步账号");
  // Defaults that the body may replace. signOut has to follow applyBody, as it chooses the status
  // from the final enabled flag and credentials.
  r.accountType = "merchant";
  r.enabled = true;
  applyBody(body, r, services.secrets);
  signOut(r);
  r.createdAt = r.updatedAt = formatUtc(services.clock());
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::SyncAccountStore accounts(*connection);
  // One account per platform: the lookup and the insert share a transaction, and readerFor relies
  // on a platform code naming a single account.
  if (accounts.ofChannel(r.channelCode)) {
    throw http::ApiError::conflict("该交易平台已有同步账号，请修改原账号");
  }
  accounts.insert(r);
  transaction.commit();
  services.log.info("sync account " + r.id + ": set for " + r.channelCode);
  return http::Reply::json(accountJson(r), 201);
}

http::Reply changeAccount(http::Request& request, Services& services) {
  auth::requirePlatform(request);
  auth::require(request, "platform.channels.manage");
  const http::JsonBody body(request.json());
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::SyncAccountStore accounts(*connection);
  auto r = accounts.find(request.param("id"));
  if (!r) throw accountNotFound();
  // The present code may be sent back unchanged; only another one is refused.
  if (body.has("channelCode") && body.text("channelCode") != r->channelCode) {
    throw http::ApiError::validation("同步账号的交易平台不能修改");
  }
  // A change of notes alone leaves the session and the status as they are.
  if (applyBody(body, *r, services.secrets)) signOut(*r);
  // Moved on for notes too. A sign-in running at this moment then finds another updatedAt and is
  // dropped; the account is still connecting, so the job tries it again.
  r->updatedAt = formatUtc(services.clock());
  accounts.update(*r);
  transaction.commit();
  return http::Reply::json(accountJson(*r));
}

http::Reply deleteAccount(http::Request& request, Services& services) {
  auth::requirePlatform(request);
  auth::require(request, "platform.channels.manage");
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::SyncAccountStore accounts(*connection);
  if (!accounts.find(request.param("id"))) throw accountNotFound();
  // A sign-in of this account may be under way in the job. It looks the record up again
  // afterwards, finds none and drops its result.
  accounts.remove(request.param("id"));
  transaction.commit();
  services.log.info("sync account " + request.param("id") + ": deleted");
  return http::Reply::noContent();
}

std::unique_ptr<platform_gateway::Transport> transportFor(Services& services,
                                                          const std::string& accountId) {
  // When requests are relayed they go through the login machine of the operator's workspace, on
  // behalf of this account; otherwise this service calls the platform itself.
  if (services.settings.relayThroughAgent) {
    return std::make_unique<platform_gateway::AgentTransport>(
        services.database, services.clock, std::string(kOperatorWorkspace), accountId);
  }
  return std::make_unique<platform_gateway::DirectTransport>();
}

// Signs one waiting account in with its saved credentials.
void signIn(Services& services, const SyncAccountRecord& seen) {
  // Works on `seen`, the copy the job read. The slow platform calls come first and the database is
  // opened only for the outcome, so no transaction of this function waits on a platform.
  const auto& box = services.secrets;
  const auto account = opened(box, seen.loginAccountSealed, sealContext("login", seen));
  const auto password = opened(box, seen.passwordSealed, sealContext("password", seen));
  std::optional<platform_gateway::StoreSession> session;
  std::string externalUserId;
  std::string error;
  bool retryable = false;
  if (!account || !password) {
    error = "保存的登录信息无法读取，请重新填写";
  } else {
    try {
      const auto& dialect = services.gateway.dialect(seen.channelCode);
      auto transport = transportFor(services, seen.id);
      session = dialect.signIn(*transport, *account, *password);
      externalUserId = dialect.profile(*transport, *session).externalUserId;
    } catch (const platform_gateway::PlatformFailure& failure) {
      // signIn may have succeeded and profile failed. Without the reset, the branch below would
      // store the account as verified with an empty user id.
      session.reset();
      error = failure.what();
      retryable = failure.retryable();
    } catch (const std::invalid_argument&) {
      // retryable stays false, so the account leaves the connecting state instead of being tried
      // every 30 seconds.
      error = "该平台不支持自动登录";
    }
  }
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::SyncAccountStore accounts(*connection);
  // Read again because the routes may have changed or deleted the account during the calls;
  // writing `seen` back would undo that.
  auto r = accounts.find(seen.id);
  if (!r || r->updatedAt != seen.updatedAt) return;  // changed meanwhile: this sign-in is stale
  const auto now = formatUtc(services.clock());
  // Set on failure as well, since the job counts its retry wait from here.
  r->checkedAt = now;
  if (session) {
    r->sessionSealed = channel_accounts::sealSession(box, *session, sealContext("session", *r));
    r->connectionStatus = std::string(kVerified);
    r->externalUserId = externalUserId;
    r->loginError.clear();
    r->updatedAt = now;
  } else {
    r->loginError = error;
    // A failure that may pass leaves the account connecting, so the job takes it again after the
    // wait. Any other one parks it as unverified until a change of credentials, type or the
    // enabled flag queues it anew.
    if (!retryable) {
      r->connectionStatus = std::string(kUnverified);
      r->updatedAt = now;
    }
  }
  accounts.update(*r);
  transaction.commit();
  services.log.info("sync account " + r->id + (session ? ": signed in" : ": sign-in failed"));
}

}  // namespace

bool operatorMachineOffline(Services& services) {
  auto connection = services.database.connect();
  const auto gate = agents::tenantGate(*connection, std::string(kOperatorWorkspace),
                                       services.settings.relayThroughAgent, services.clock());
  return gate.required && !gate.online;
}

std::optional<PlatformReader> readerFor(Services& services, const std::string& channelCode,
                                        std::string& why) {
  std::optional<SyncAccountRecord> account;
  {
    // The record is copied out and the connection released before the session is opened and the
    // transport made.
    auto connection = services.database.connect();
    account = store::SyncAccountStore(*connection).ofChannel(channelCode);
  }
  const std::string name = channelCode == "pangxie" ? "螃蟹" : "盼之";
  if (!account) {
    why = "未设置" + name + "同步账号";
    return std::nullopt;
  }
  if (!account->enabled) {
    why = name + "同步账号已停用";
    return std::nullopt;
  }
  auto session = channel_accounts::openSession(services.secrets, account->sessionSealed,
                                               sealContext("session", *account));
  // Both are needed: a verified status is of no use when the saved session cannot be opened.
  if (account->connectionStatus != kVerified || !session) {
    why = name + "同步账号未登录，请在平台登录机登录";
    return std::nullopt;
  }
  // The reader holds the dialect by reference, so it must not outlive the services it came from.
  return PlatformReader{services.gateway.dialect(channelCode), transportFor(services, account->id),
                        std::move(*session), *account};
}

void syncSessionEnded(Services& services, const std::string& accountId) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::SyncAccountStore accounts(*connection);
  auto r = accounts.find(accountId);
  // Several calls may report the same dead session. The first one changes the status, and later
  // ones find it no longer verified and leave a queued sign-in undisturbed.
  if (!r || r->connectionStatus != kVerified) return;
  r->sessionSealed.clear();
  // Expired marks an account that was signed in and has no saved credentials for the job to use.
  // Unlike signOut, this keeps externalUserId, as the account itself has not changed.
  r->connectionStatus = std::string(hasCredentials(*r) ? kConnecting : kExpired);
  r->loginError = "登录已失效";
  r->checkedAt.reset();
  r->updatedAt = formatUtc(services.clock());
  accounts.update(*r);
  transaction.commit();
}

void addSyncAccount(store::Connection& connection, const crypto::SecretBox& box,
                    const std::string& channelCode, const std::string& loginAccount,
                    const std::string& password, const std::string& now) {
  // Opens no transaction of its own: the lookup and the insert run on the caller's connection.
  store::SyncAccountStore accounts(connection);
  // An existing account is kept even when it is disabled or has other credentials, so repeating
  // the call changes nothing.
  if (accounts.ofChannel(channelCode)) return;
  SyncAccountRecord r;
  r.id = newId();
  r.channelCode = channelCode;
  r.accountType = "merchant";
  r.enabled = true;
  r.loginAccountSealed = box.seal(loginAccount, sealContext("login", r));
  r.loginAccountMasked = channel_accounts::maskedAccount(loginAccount);
  r.passwordSealed = box.seal(password, sealContext("password", r));
  signOut(r);
  r.createdAt = r.updatedAt = now;
  accounts.insert(r);
}

void registerSyncAccountRoutes(http::Router& router, Services& services) {
  const auto bind = [&services](ServiceHandler handler) { return withServices(services, handler); };
  router.get("/api/v1/saas/channels", bind(listChannels));
  router.patch("/api/v1/saas/channels/{code}", bind(changeChannel));
  router.get("/api/v1/saas/sync-accounts", bind(listAccounts));
  router.post("/api/v1/saas/sync-accounts", bind(createAccount));
  router.patch("/api/v1/saas/sync-accounts/{id}", bind(changeAccount));
  router.del("/api/v1/saas/sync-accounts/{id}", bind(deleteAccount));
}

void registerSyncAccountJobs(jobs::JobHost& host, Services& services) {
  // The job keeps a reference to services, which must therefore outlive the host.
  host.every(
      "catalogue.sync-accounts", std::chrono::seconds(2), [&services](const jobs::JobRun& run) {
        // Leaves before any attempt is recorded: the accounts stay connecting, with no new error
        // or checkedAt, and are taken up once the machine is back.
        if (operatorMachineOffline(services)) return;
        std::vector<SyncAccountRecord> due;
        {
          auto connection = services.database.connect();
          for (auto& account : store::SyncAccountStore(*connection).list()) {
            if (account.connectionStatus != kConnecting || !account.enabled) continue;
            const auto checked = account.checkedAt ? parseUtc(*account.checkedAt) : std::nullopt;
            // Checked at 12:00:00, an account is skipped by a run at 12:00:28 and taken by one at
            // 12:00:30. Without a usable checkedAt it is due at once.
            if (checked && run.now - *checked < kSignInRetry) continue;
            due.push_back(std::move(account));
          }
        }
        for (const auto& account : due) {
          // Looked at between accounts, so stopping waits for one sign-in at most. The accounts
          // not reached are still connecting and are found again by a later run.
          if (run.stopping) break;
          signIn(services, account);
        }
      });
}

}  // namespace lx::catalogue
