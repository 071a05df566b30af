lx_service_module(
  SOURCES
    job_host.cpp
    test_clock_routes.cpp)
