// Keeping stores signed in: a store waiting for a sign-in (`connecting`) is signed in with its
// saved login account and password, through the tenant's login machine when platform requests go
// through it; every signed-in store is checked at the inspection interval, marked `expired`
// with a notice when its session ended, and signed in again when it has saved credentials.
#pragma once

#include <memory>
#include <string>

#include "app/services.h"
#include "jobs/job_host.h"
#include "platform_gateway/transport.h"
#include "store/channel_account_store.h"

namespace lx::channel_accounts {

// Failed sign-ins of a store are tried again after this.
inline constexpr std::chrono::seconds kSignInRetry{30};

// Requests to a tenant's store: from the service, or relayed by the tenant's login machine.
std::unique_ptr<platform_gateway::Transport> transportFor(Services& services,
                                                          const std::string& tenantId,
                                                          const std::string& storeId);

// Signs in one store waiting for it; nothing when it no longer waits, is switched off, or its
// login machine is needed and offline.
void signInStore(Services& services, const store::StoreRef& ref);
// Checks one signed-in store's session, or signs an expired one in again with its credentials.
void inspectStore(Services& services, const store::StoreRef& ref);

// A platform call found the store's session ended: a verified store is marked `expired` with a
// notice (its tasks wait, and the inspection signs it in again with its saved credentials).
void sessionEnded(Services& services, const std::string& tenantId, const std::string& storeId);

void registerStoreJobs(jobs::JobHost& host, Services& services);

}  // namespace lx::channel_accounts
