lx_service_module(
  SOURCES
    lan_hosts.cpp
    phone_upload_routes.cpp
    picture_check.cpp
    purposes.cpp
    screenshot_routes.cpp
  ROUTES screenshots/screenshot_routes.h lx::screenshots::registerScreenshotRoutes
         screenshots/screenshot_routes.h lx::screenshots::registerPhoneUploadRoutes
  JOBS screenshots/screenshot_routes.h lx::screenshots::registerPhoneUploadJobs)
