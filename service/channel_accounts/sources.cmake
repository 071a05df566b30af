lx_service_module(
  SOURCES
    channel_account_routes.cpp
    curl_import.cpp
    distribution.cpp
    store_records.cpp
    store_sign_in.cpp
  ROUTES channel_accounts/channel_account_routes.h lx::channel_accounts::registerChannelAccountRoutes
  JOBS channel_accounts/channel_account_routes.h lx::channel_accounts::registerChannelAccountJobs)
