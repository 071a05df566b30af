lx_service_module(
  SOURCES
    callback_outbox.cpp
    platform_settings.cpp
    platform_settings_routes.cpp
  ROUTES platform_settings/platform_settings_routes.h
         lx::platform_settings::registerPlatformSettingsRoutes
  JOBS platform_settings/callback_outbox.h lx::platform_settings::registerCallbackJobs)
