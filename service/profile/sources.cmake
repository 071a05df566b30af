lx_service_module(
  SOURCES
    platform_profile.cpp
    profile_routes.cpp
  ROUTES profile/profile_routes.h lx::profile::registerProfileRoutes)
