lx_service_module(
  SOURCES
    compression.cpp
    content_types.cpp
    static_site.cpp)
