lx_service_module(
  SOURCES
    agent_presence.cpp
    agent_routes.cpp
    devices.cpp
  ROUTES agents/agent_routes.h lx::agents::registerAgentRoutes)
