lx_service_module(
  SOURCES
    avatar_picture.cpp
    own_profile.cpp
    own_profile_routes.cpp
    platform_profile.cpp
    profile_routes.cpp
  ROUTES profile/profile_routes.h lx::profile::registerProfileRoutes
         profile/own_profile_routes.h lx::profile::registerOwnProfileRoutes)
