lx_service_module(
  SOURCES
    agent_transport.cpp
    platform_gateway.cpp
    transport.cpp)
