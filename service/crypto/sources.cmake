lx_service_module(
  SOURCES
    secret_box.cpp)
