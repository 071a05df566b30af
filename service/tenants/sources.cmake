lx_service_module(
  SOURCES
    registration.cpp
    registration_routes.cpp
    tenant.cpp
    tenant_setup.cpp
  ROUTES tenants/registration_routes.h lx::tenants::registerRegistrationRoutes)
