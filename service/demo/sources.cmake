lx_service_module(
  SOURCES
    demo_accounts.cpp
    demo_data.cpp
    demo_lookups.cpp
    demo_stores.cpp)
