lx_service_module(
  SOURCES
    application.cpp)
