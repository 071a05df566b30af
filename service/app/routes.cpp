#include "app/application.h"
#include "auth/auth_routes.h"
#include "profile/profile_routes.h"

namespace lx {

void registerRoutes(http::Router& router, Services& services) {
  auth::registerAuthRoutes(router, services);
  profile::registerProfileRoutes(router, services);
}

}  // namespace lx
