// The time of a service started with --test-clock: tests read and move it over HTTP, and the
// background jobs look at once at what became due.
#pragma once

#include "common/clock.h"
#include "http/router.h"
#include "jobs/job_host.h"

namespace lx::jobs {

// GET /api/v1/test/clock → {now}; POST /api/v1/test/clock {advanceSeconds} or {at} → {now}.
void registerTestClockRoutes(http::Router& router, ManualClock& clock, JobHost& jobs);

}  // namespace lx::jobs
