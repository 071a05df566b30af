lx_service_module(
  SOURCES
    catalogue_routes.cpp
    catalogue_sync.cpp
    config_changes.cpp
    sync_accounts.cpp
  ROUTES catalogue/catalogue_routes.h lx::catalogue::registerCatalogueRoutes
  JOBS catalogue/catalogue_routes.h lx::catalogue::registerCatalogueJobs)
