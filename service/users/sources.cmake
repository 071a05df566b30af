lx_service_module(
  SOURCES
    accounts.cpp
    first_administrator.cpp
    password_replacement.cpp
    password_reset.cpp
    password_reset_routes.cpp
  ROUTES users/password_reset_routes.h lx::users::registerPasswordResetRoutes)
