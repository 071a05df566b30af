// The task center's calls (list, change feed, detail, retry, cancel, manual completion) and the
// runner of platform tasks as a background job.
#pragma once

#include "app/services.h"
#include "http/router.h"
#include "jobs/job_host.h"

namespace lx::platform_tasks {

void registerTaskRoutes(http::Router& router, Services& services);
void registerTaskJobs(jobs::JobHost& host, Services& services);

}  // namespace lx::platform_tasks
