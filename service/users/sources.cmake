lx_service_module(
  SOURCES
    accounts.cpp
    first_administrator.cpp)
