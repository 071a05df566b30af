/*
 * Serves the public key set, built once at registration and sent with no-store so that caches do
 * not keep an outdated key.
 */
#include "jwe/jwe_routes.h"

namespace lx::jwe {

void registerJweRoutes(http::Router& router, Services& services) {
  http::RouteOptions publicRoute;
  publicRoute.isPublic = true;
  router.get(
      "/api/v1/common/jwe/public_keys",
      [keySet = services.sealingKey.publicKeySet()](http::Request&) {
        return http::Reply::json(keySet).header("Cache-Control", "no-store");
      },
      publicRoute);
}

}  // namespace lx::jwe
