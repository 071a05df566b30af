lx_service_module(
  SOURCES
    jwe_routes.cpp
    opener.cpp
    replay_guard.cpp
    rsa_key.cpp
    sealer.cpp
  ROUTES jwe/jwe_routes.h lx::jwe::registerJweRoutes)
