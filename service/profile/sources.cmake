lx_service_module(
  SOURCES
    avatar_picture.cpp
    own_profile.cpp
    own_profile_routes.cpp
    platform_profile.cpp
    profile_routes.cpp
  ROUTES profile/profile_routes.h lx::profile::registerProfileRoutes
         profile/own_profile_routes.h lx::profile::registerOwnProfileRoutes)

# Avatar pictures are decoded and encoded again with Debian's libpng and libjpeg-turbo (their
# headers are in the system's include directory).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(lx_service_core PUBLIC ${PNG_LIBRARIES} ${JPEG_LIBRARIES})
