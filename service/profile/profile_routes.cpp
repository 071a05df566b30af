/*
 * Registers the public route that loads the platform profile from the store on each request and
 * returns it as JSON, with no access check.
 */
#include "profile/profile_routes.h"

#include "store/platform_profile_store.h"

namespace lx::profile {

void registerProfileRoutes(http::Router& router, Services& services) {
  http::RouteOptions publicRoute;
  publicRoute.isPublic = true;
  router.get(
      "/api/v1/public/platform-profile",
      [&services](http::Request&) {
        auto connection = services.database.connect();
        return http::Reply::json(toJson(store::PlatformProfileStore(*connection).load()));
      },
      publicRoute);
}

}  // namespace lx::profile
