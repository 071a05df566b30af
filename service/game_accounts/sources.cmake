lx_service_module(
  SOURCES
    account.cpp
    account_actions.cpp
    account_batch.cpp
    account_changes.cpp
    account_export.cpp
    account_form.cpp
    account_list.cpp
    account_read_routes.cpp
    account_reader.cpp
    account_routes.cpp
    account_service.cpp
    account_views.cpp
    attribute_values.cpp
    display_texts.cpp
    distribution.cpp
    distribution_routes.cpp
    idempotency.cpp
  ROUTES game_accounts/account_routes.h lx::game_accounts::registerAccountRoutes
         game_accounts/account_views.h lx::game_accounts::registerAccountViewRoutes
         game_accounts/account_export.h lx::game_accounts::registerAccountExportRoutes)
