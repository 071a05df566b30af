lx_service_module(
  SOURCES
    platform_settings.cpp
    platform_settings_routes.cpp
  ROUTES platform_settings/platform_settings_routes.h
         lx::platform_settings::registerPlatformSettingsRoutes)
