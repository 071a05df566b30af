lx_service_module(
  SOURCES
    platform_routes.cpp
  ROUTES platforms/platform_routes.h lx::platforms::registerPlatformRoutes)
