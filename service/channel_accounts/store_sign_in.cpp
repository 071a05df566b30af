/*
 * Moves stores between the connecting, verified, expired and unverified states by signing in on
 * their platform and by checking saved sessions. Two jobs collect the stores that are due and hand
 * them one at a time to signInStore and inspectStore. Both read the record, talk to the platform
 * without holding a transaction, then read the record again and write only if updatedAt is
 * unchanged. checkedAt says when a store was last looked at and updatedAt when it changed; the two
 * must stay apart, since moving updatedAt for a mere attempt would make the running sign-in look
 * stale.
 */
#include "channel_accounts/store_sign_in.h"

#include <optional>
#include <set>

#include "channel_accounts/store_records.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "platform_gateway/agent_transport.h"
#include "platform_settings/platform_settings.h"

namespace lx::channel_accounts {

namespace {

// Used once for verified and once for expired stores, so an inspection pass can have up to 40 to
// look at.
constexpr std::int64_t kBatch = 20;
constexpr std::int64_t kSignInBatch = 500;

// What a sign-in on the platform gave.
struct SignInResult {
  // Set only when both the sign-in and the profile request succeeded; saveSignIn takes its
  // presence as success.
  std::optional<platform_gateway::StoreSession> session;
  std::string externalUserId;
  std::string error;       // the platform's word when it failed
  bool retryable = false;  // no answer, a server error, throttled
};

// The connection is released on return, so none is held from here while the platform is asked.
std::optional<store::ChannelAccountRecord> readStore(Services& services,
                                                     const store::StoreRef& ref) {
  auto connection = services.database.connect();
  return store::ChannelAccountStore(*connection, ref.tenantId).find(ref.id);
}

bool platformEnabled(Services& services, const std::string& code) {
  auto connection = services.database.connect();
  const auto platform = platformOf(*connection, code);
  return platform && platform->enabled;
}

// A tenant that needs no agent is ready even when none is online.
bool machineReady(Services& services, const std::string& tenantId) {
  auto connection = services.database.connect();
  const auto gate = services.taskRunners.agentOf(*connection, tenantId);
  return !gate.required || gate.online;
}

// Platform failures become part of the result instead of leaving the function, so the caller can
// record them on the store.
SignInResult signInOnPlatform(Services& services, const store::ChannelAccountRecord& record,
                              const std::string& account, const std::string& password) {
  SignInResult result;
  try {
    const auto& dialect = services.gateway.dialect(record.channelCode);
    auto transport = transportFor(services, record.tenantId, record.id);
    auto session = dialect.signIn(*transport, account, password);
    // The session is handed over only after this request, so a sign-in whose profile cannot be
    // read counts as failed and leaves no session behind.
    result.externalUserId = dialect.profile(*transport, session).externalUserId;
    result.session = std::move(session);
  } catch (const platform_gateway::PlatformFailure& failure) {
    result.error = failure.what();
    result.retryable = failure.retryable();
  } catch (const std::invalid_argument&) {
    // retryable stays false, so saveSignIn gives the store its failed status instead of leaving it
    // as it was.
    result.error = "该平台不支持自动登录";
  }
  return result;
}

// Writes what a sign-in gave, when the store still is as it was read (`seen`): verified with its
// session, or the platform's word with `failedStatus`.
void saveSignIn(Services& services, const store::ChannelAccountRecord& seen,
                const SignInResult& result, std::string_view failedStatus) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::ChannelAccountStore stores(*connection, seen.tenantId);
  auto record = stores.find(seen.id);
  // Changed meanwhile (switched off, new credentials, deleted): this sign-in is stale.
  if (!record || record->updatedAt != seen.updatedAt) return;
  const auto now = formatUtc(services.clock());
  if (result.session) {
    StoreSecrets(services.secrets).setSession(*record, *result.session);
    record->connectionStatus = std::string(kVerified);
    record->externalUserId = result.externalUserId;
    record->loginError.clear();
    record->updatedAt = now;
  } else {
    // A failure that may pass changes only the error text and checkedAt: a connecting store stays
    // connecting and is tried again after kSignInRetry. A final one drops the session and takes
    // failedStatus, which removes a waiting store from the sign-in job (unverified) or leaves an
    // expired one to the inspection.
    record->loginError = result.error;
    if (!result.retryable) {
      record->connectionStatus = std::string(failedStatus);
      record->sessionSealed.clear();
      record->updatedAt = now;
    }
  }
  // Set again after the attempt was marked, so the wait for the next try runs from the end of this
  // sign-in, not from its start.
  record->checkedAt = now;
  stores.update(*record);
  transaction.commit();
  if (result.session) {
    services.log.info("store " + record->id + ": signed in on " + record->channelCode);
  } else {
    services.log.info("store " + record->id + ": sign-in failed: " + result.error);
  }
}

// Marks the attempt, so that another pass waits for kSignInRetry; false when the store changed.
bool markAttempt(Services& services, const store::ChannelAccountRecord& seen) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::ChannelAccountStore stores(*connection, seen.tenantId);
  auto record = stores.find(seen.id);
  if (!record || record->updatedAt != seen.updatedAt) return false;
  // updatedAt must stay as it is here: saveSignIn compares it with the record read before the
  // attempt and would throw the result away if marking had moved it.
  record->checkedAt = formatUtc(services.clock());
  stores.update(*record);
  transaction.commit();
  return true;
}

// Signs in with the saved credentials; false when there are none.
bool signInWithCredentials(Services& services, const store::ChannelAccountRecord& record,
                           std::string_view failedStatus) {
  const StoreSecrets secrets(services.secrets);
  const auto account = secrets.loginAccount(record);
  const auto password = secrets.password(record);
  // Also the way out when a saved value does not open.
  if (!account || !password) return false;
  // True says only that there were credentials, not that the store is signed in. Here the store
  // changed meanwhile, and the caller must leave it alone just as after a real attempt.
  if (!markAttempt(services, record)) return true;
  // The platform is asked while the arguments are evaluated, before saveSignIn opens its
  // transaction, so a slow answer does not keep that transaction open.
  saveSignIn(services, record, signInOnPlatform(services, record, *account, *password),
             failedStatus);
  return true;
}

void noticeExpiry(store::Connection& connection, const store::ChannelAccountRecord& record,
                  const std::string& platformName, const std::string& now) {
  store::NotificationRecord notice;
  notice.id = newId();
  notice.workspace = record.tenantId;
  notice.kind = "store-expired";
  notice.title = "店铺登录已失效";
  notice.body = platformName + "店铺「" + storeLabel(record, platformName) +
                "」的登录已失效，请在登录机重新登录";
  notice.subjectId = record.id;
  notice.createdAt = now;
  store::insertNotification(connection, notice);
}

// Changes the record in memory and inserts the notice at once, so the caller must still update the
// record, in the same transaction, for both to be kept or lost together. Both callers come here
// from a verified store, which gives one notice per lost session and none for later failed
// sign-ins.
void markExpired(store::Connection& connection, store::ChannelAccountRecord& record,
                 const std::string& now) {
  record.connectionStatus = std::string(kExpired);
  record.sessionSealed.clear();
  record.loginError = "登录已失效";
  record.updatedAt = now;
  const auto platform = platformOf(connection, record.channelCode);
  noticeExpiry(connection, record, platform ? platform->name : record.channelCode, now);
}

}  // namespace

void sessionEnded(Services& services, const std::string& tenantId, const std::string& storeId) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::ChannelAccountStore stores(*connection, tenantId);
  auto record = stores.find(storeId);
  // When several calls find the same session ended, the first marks the store expired and later
  // ones stop here, without a second notice.
  if (!record || record->connectionStatus != kVerified) return;
  markExpired(*connection, *record, formatUtc(services.clock()));
  stores.update(*record);
  transaction.commit();
}

std::unique_ptr<platform_gateway::Transport> transportFor(Services& services,
                                                          const std::string& tenantId,
                                                          const std::string& storeId) {
  // Sign-ins and session checks both get their transport here, so this one setting switches them
  // together.
  if (services.settings.relayThroughAgent) {
    return std::make_unique<platform_gateway::AgentTransport>(services.database, services.clock,
                                                              tenantId, storeId);
  }
  return std::make_unique<platform_gateway::DirectTransport>();
}

void signInStore(Services& services, const store::StoreRef& ref) {
  const auto record = readStore(services, ref);
  // Tested again although the job asked for connecting stores: this one may have changed while
  // those before it were signed in.
  if (!record || record->connectionStatus != kConnecting || !record->enabled) return;
  // Looked at again later while its login machine is offline (the job goes past it at once).
  if (!machineReady(services, ref.tenantId)) return;
  // The store stays connecting while its platform is off; marking the attempt keeps it from coming
  // up again on each pass two seconds apart.
  if (!platformEnabled(services, record->channelCode)) {
    markAttempt(services, *record);
    return;
  }
  if (signInWithCredentials(services, *record, kUnverified)) return;
  // Nothing to sign in with: the store waits for a sign-in by hand or an imported session.
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::ChannelAccountStore stores(*connection, ref.tenantId);
  auto current = stores.find(ref.id);
  // Credentials may have been saved since the first read, and the message below would then be
  // wrong.
  if (!current || current->updatedAt != record->updatedAt) return;
  current->connectionStatus = std::string(kUnverified);
  current->loginError = "没有保存登录账号和密码，无法自动登录";
  current->updatedAt = formatUtc(services.clock());
  stores.update(*current);
  transaction.commit();
}

void inspectStore(Services& services, const store::StoreRef& ref) {
  auto record = readStore(services, ref);
  if (!record || !record->enabled) return;
  // The order matters: with the machine offline, no sign-in is tried. For an expired store the
  // sign-in happens inside this condition, and only one without usable credentials goes on to be
  // marked.
  if (!machineReady(services, ref.tenantId) ||
      (record->connectionStatus == kExpired &&
       !signInWithCredentials(services, *record, kExpired))) {
    markAttempt(services, *record);  // looked at again at the next interval
    return;
  }
  // The sign-in above has already written its outcome, while this record still holds the values
  // from before it.
  if (record->connectionStatus == kExpired) return;
  if (record->connectionStatus != kVerified) return;
  const StoreSecrets secrets(services.secrets);
  const auto session = secrets.session(*record);
  std::optional<platform_gateway::PlatformFailure> failure;
  if (session) {
    try {
      const auto& dialect = services.gateway.dialect(record->channelCode);
      auto transport = transportFor(services, record->tenantId, record->id);
      (void)dialect.profile(*transport, *session);
    } catch (const platform_gateway::PlatformFailure& error) {
      failure = error;
    } catch (const std::invalid_argument&) {
      return;
    }
  }
  // A session that is missing or does not open counts as ended. Any other kind of platform failure
  // does not: the store stays verified and only checkedAt moves.
  const bool expired =
      !session ||
      (failure && failure->kind() == platform_gateway::PlatformFailure::Kind::SessionExpired);
  {
    auto connection = services.database.connect();
    store::Transaction transaction(*connection);
    store::ChannelAccountStore stores(*connection, ref.tenantId);
    auto current = stores.find(ref.id);
    if (!current || current->updatedAt != record->updatedAt) return;
    const auto now = formatUtc(services.clock());
    current->checkedAt = now;
    if (expired) markExpired(*connection, *current, now);
    stores.update(*current);
    transaction.commit();
    // markExpired moved updatedAt, so the sign-in below needs this fresh record; with the old one
    // markAttempt would see a change and skip it.
    record = std::move(current);
  }
  if (expired) {
    services.log.info("store " + record->id + ": the platform session ended");
    // Runs after the commit, so the expiry and its notice stand whether or not this sign-in
    // succeeds.
    signInWithCredentials(services, *record, kExpired);
  }
}

// The jobs keep a reference to services, which must therefore outlive them.
void registerStoreJobs(jobs::JobHost& host, Services& services) {
  // Stores wait to sign in only for moments: every one is looked at, and a tenant whose login
  // machine is offline is passed over at once.
  host.every("channel-accounts.sign-in", std::chrono::seconds(2),
             [&services](const jobs::JobRun& run) {
               // A pass at 12:00:30 asks with 12:00:00, so a store tried at 12:00:10 waits for a
               // later pass even though the job runs every two seconds.
               const auto before = formatUtc(run.now - kSignInRetry);
               std::vector<store::StoreRef> due;
               {
                 // This scope closes the connection before the loop, which can wait on platforms
                 // for long.
                 auto connection = services.database.connect();
                 due = store::storesInStatus(*connection, kConnecting, before, kSignInBatch);
               }
               // Kept for this pass only: a tenant with 50 waiting stores and an offline machine
               // costs one lookup instead of 50, and the next pass asks afresh.
               std::set<std::string> offline;
               for (const auto& ref : due) {
                 // Looked at between stores, so a sign-in under way is finished first.
                 if (run.stopping) break;
                 if (offline.contains(ref.tenantId)) continue;
                 if (!machineReady(services, ref.tenantId)) {
                   offline.insert(ref.tenantId);
                   continue;
                 }
                 signInStore(services, ref);
               }
             });
  host.every("channel-accounts.inspect", std::chrono::seconds(30),
             [&services](const jobs::JobRun& run) {
               std::vector<store::StoreRef> due;
               {
                 auto connection = services.database.connect();
                 // Asked for on each pass rather than once at registration. With 10 minutes, a
                 // pass at 12:00 uses 11:50 as its bound.
                 const auto minutes = platform_settings::sessionCheckMinutes(*connection);
                 const auto before = formatUtc(run.now - std::chrono::minutes(minutes));
                 due = store::storesInStatus(*connection, kVerified, before, kBatch);
                 // Expired stores get a batch of their own, so a long list of verified ones cannot
                 // crowd them out; being appended, they are inspected last.
                 for (auto& ref : store::storesInStatus(*connection, kExpired, before, kBatch)) {
                   due.push_back(std::move(ref));
                 }
               }
               for (const auto& ref : due) {
                 if (run.stopping) break;
                 inspectStore(services, ref);
               }
             });
}

}  // namespace lx::channel_accounts
