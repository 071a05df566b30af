lx_service_module(
  SOURCES
    role_permissions.cpp
  ROUTES roles/role_permissions.h lx::roles::registerRolePermissionRoutes)
