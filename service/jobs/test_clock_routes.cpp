/*
 * Lets a caller read or move the manual clock over HTTP without signing in. After a move the job
 * host is woken, but the reply does not wait for the jobs that became due.
 */
#include "jobs/test_clock_routes.h"

#include "common/utc_time.h"
#include "http/api_error.h"
#include "http/json_body.h"

namespace lx::jobs {

namespace {

http::Reply now(const ManualClock& clock) {
  return http::Reply::json({{"now", formatUtc(clock.now())}});
}

}  // namespace

// The handlers keep references to the clock and the host, so both must outlive the router's use of
// them.
void registerTestClockRoutes(http::Router& router, ManualClock& clock, JobHost& jobs) {
  http::RouteOptions open;
  open.isPublic = true;
  router.get(
      "/api/v1/test/clock", [&clock](http::Request&) { return now(clock); }, open);
  router.post(
      "/api/v1/test/clock",
      [&clock, &jobs](http::Request& request) {
        const http::JsonBody body(request.json());
        const auto advance = body.integer("advanceSeconds");
        const auto at = body.text("at");
        // Equal means both given or both missing; exactly one is accepted.
        if (advance.has_value() == at.has_value()) {
          throw http::ApiError::validation("请给出 advanceSeconds 或 at 之一");
        }
        if (advance) {
          if (*advance < 0) throw http::ApiError::validation("时间只能向前拨");
          clock.advance(std::chrono::seconds(*advance));
        } else {
          const auto time = parseUtc(*at);
          if (!time) throw http::ApiError::validation("时间格式不正确");
          clock.set(*time);
        }
        // Only after the clock has moved, or the woken pass could still read the old time.
        jobs.wake();
        return now(clock);
      },
      open);
}

}  // namespace lx::jobs
