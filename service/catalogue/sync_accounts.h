// The operator's side of the trading platforms: opening or closing a platform for the tenants,
// and the sync accounts, the operator's own account on each platform that reads its game
// catalogue and publishing pages. A sync account's login account, password and session are
// sealed at rest and never answered; one with saved credentials is signed in by a job, through
// the operator's login machine when platform requests go through it.
//
//   GET   /saas/channels                 {items} every platform with its sign-in address
//   PATCH /saas/channels/{code}          {enabled}
//   GET   /saas/sync-accounts            {items}
//   POST  /saas/sync-accounts            {channelCode, accountType, notes, loginAccount, password}
//   PATCH /saas/sync-accounts/{id}       the same without channelCode
//   DELETE /saas/sync-accounts/{id}
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/services.h"
#include "crypto/secret_box.h"
#include "http/router.h"
#include "jobs/job_host.h"
#include "platform_gateway/platform_gateway.h"
#include "store/catalogue_platform_store.h"

namespace lx::catalogue {

// The operator's workspace as a login machine's workspace.
inline constexpr std::string_view kOperatorWorkspace = "platform";

// A signed-in sync account ready to call its platform.
struct PlatformReader {
  const platform_gateway::PlatformDialect& dialect;
  std::unique_ptr<platform_gateway::Transport> transport;
  platform_gateway::StoreSession session;
  store::SyncAccountRecord account;
};

// Whether the operator's login machine is needed for platform requests and offline.
bool operatorMachineOffline(Services& services);

// The sync account of a platform, signed in; otherwise the Chinese reason.
std::optional<PlatformReader> readerFor(Services& services, const std::string& channelCode,
                                        std::string& why);

// A platform call found the sync account's session ended: it is marked expired, and signed in
// again by the job when it has saved credentials.
void syncSessionEnded(Services& services, const std::string& accountId);

// Adds the sync account of a platform with saved credentials (it is signed in by the job); nothing
// when the platform has one.
void addSyncAccount(store::Connection& connection, const crypto::SecretBox& box,
                    const std::string& channelCode, const std::string& loginAccount,
                    const std::string& password, const std::string& now);

void registerSyncAccountRoutes(http::Router& router, Services& services);
void registerSyncAccountJobs(jobs::JobHost& host, Services& services);

}  // namespace lx::catalogue
