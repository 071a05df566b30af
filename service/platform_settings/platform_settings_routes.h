// /saas/recent-navigation-settings, /saas/renovate-settings, /saas/session-check-settings,
// /saas/sync-settings and /saas/cs-callback: read by the operators who may view the platform
// settings, changed by those who may manage them.
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::platform_settings {

void registerPlatformSettingsRoutes(http::Router& router, Services& services);

}  // namespace lx::platform_settings
