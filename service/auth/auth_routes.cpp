#include "auth/auth_routes.h"

#include "common/utc_time.h"
#include "http/api_error.h"

namespace lx::auth {

void registerAuthRoutes(http::Router& router, Services&) {
  router.get("/api/v1/auth/status", [](http::Request&) {
    return http::Reply::json({{"authenticated", false}, {"serverTime", utcNow()}});
  });

  // There are no sessions yet, so nobody is signed in.
  router.get("/api/v1/auth/me",
             [](http::Request&) -> http::Reply { throw http::ApiError::unauthenticated(); });
}

}  // namespace lx::auth
