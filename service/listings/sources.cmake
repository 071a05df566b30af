lx_service_module(
  SOURCES
    distribution_plan.cpp
    listing_accounts.cpp
    listing_records.cpp
    listing_routes.cpp
    listing_work.cpp
  ROUTES listings/listing_routes.h lx::listings::registerListingRoutes
  JOBS listings/listing_work.h lx::listings::registerListingJobs)
