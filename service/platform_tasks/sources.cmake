lx_service_module(
  SOURCES
    task_rules.cpp)
