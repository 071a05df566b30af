/*
 * Registers the routes of nine resource modules on one router, handing each the same Services. The
 * Application constructor calls it after installing the sign-in middleware and before building the
 * server. A module needs both its include and its call here, or its routes do not exist.
 */
#include "game_accounts/account_routes.h"
#include "app/application.h"
#include "attributes/attribute_routes.h"
#include "auth/auth_routes.h"
#include "company/account_settings_routes.h"
#include "jwe/jwe_routes.h"
#include "reference/lookup_routes.h"
#include "platforms/platform_routes.h"
#include "profile/profile_routes.h"
#include "tenants/registration_routes.h"

namespace lx {

void registerRoutes(http::Router& router, Services& services) {
  game_accounts::registerAccountRoutes(router, services);
  attributes::registerAttributeRoutes(router, services);
  auth::registerAuthRoutes(router, services);
  company::registerAccountSettingsRoutes(router, services);
  jwe::registerJweRoutes(router, services);
  reference::registerLookupRoutes(router, services);
  platforms::registerPlatformRoutes(router, services);
  profile::registerProfileRoutes(router, services);
  tenants::registerRegistrationRoutes(router, services);
}

}  // namespace lx
