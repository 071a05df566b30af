lx_service_module(
  SOURCES
    catalog_routes.cpp
    codes.cpp
    dictionary_routes.cpp
    field_rules.cpp
    game_rules.cpp
    lookup_routes.cpp
    organization_routes.cpp
    records.cpp
  ROUTES reference/lookup_routes.h lx::reference::registerLookupRoutes)
