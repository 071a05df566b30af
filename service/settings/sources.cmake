lx_service_module(
  SOURCES
    settings.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/settings.cpp PROPERTIES
  COMPILE_DEFINITIONS "LX_WEB_DIST_DEFAULT=\"${LX_WEB_DIST}\"")
