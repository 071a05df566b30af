lx_service_module(
  SOURCES
    account_settings_routes.cpp
  ROUTES company/account_settings_routes.h lx::company::registerAccountSettingsRoutes)
