lx_service_module(
  SOURCES
    task_answers.cpp
    task_dispatcher.cpp
    task_engine.cpp
    task_routes.cpp
    task_rules.cpp
  ROUTES platform_tasks/task_routes.h lx::platform_tasks::registerTaskRoutes
  JOBS platform_tasks/task_routes.h lx::platform_tasks::registerTaskJobs)
