lx_service_module(
  SOURCES
    access.cpp
    auth_middleware.cpp
    auth_routes.cpp
    cookies.cpp
    credential_rules.cpp
    csrf.cpp
    identity.cpp
    passwords.cpp
    permissions.cpp
    request_context.cpp
    sessions.cpp
  ROUTES auth/auth_routes.h lx::auth::registerAuthRoutes)
