lx_service_module(
  SOURCES
    application.cpp
    busy_store.cpp)
