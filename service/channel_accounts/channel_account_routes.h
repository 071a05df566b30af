// /channel-accounts: a tenant's stores on the trading platforms — list, add, change, switch off,
// delete, and adding one from a signed-in request pasted as cURL; and the jobs that keep them
// signed in.
#pragma once

#include "app/services.h"
#include "http/router.h"
#include "jobs/job_host.h"

namespace lx::channel_accounts {

void registerChannelAccountRoutes(http::Router& router, Services& services);
void registerChannelAccountJobs(jobs::JobHost& host, Services& services);

}  // namespace lx::channel_accounts
