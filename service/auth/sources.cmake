lx_service_module(
  SOURCES
    access.cpp
    auth_middleware.cpp
    auth_routes.cpp
    cookies.cpp
    credential_rules.cpp
    operator_audit.cpp
    csrf.cpp
    identity.cpp
    passwords.cpp
    permissions.cpp
    request_context.cpp
    sessions.cpp
    sign_in_throttle.cpp
    own_password_routes.cpp
    user_agent.cpp
  ROUTES auth/auth_routes.h lx::auth::registerAuthRoutes
         auth/own_password_routes.h lx::auth::registerOwnPasswordRoutes)

# The permission catalogue (permissions/catalog.json), shared with the interface, as a header;
# the catalogue is a configure dependency, so a build after it changed writes the header again.
set(LX_PERMISSION_CATALOG ${PROJECT_SOURCE_DIR}/permissions/catalog.json)
set(LX_PERMISSION_HEADER ${CMAKE_CURRENT_BINARY_DIR}/generated/auth/permission_catalog.h)
include(${CMAKE_CURRENT_LIST_DIR}/permission_catalog.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LX_PERMISSION_CATALOG}
  ${CMAKE_CURRENT_LIST_DIR}/permission_catalog.cmake)
target_include_directories(lx_service_core PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)
