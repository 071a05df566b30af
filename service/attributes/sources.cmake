lx_service_module(
  SOURCES
    attribute_forms.cpp
    attribute_records.cpp
    attribute_routes.cpp
  ROUTES attributes/attribute_routes.h lx::attributes::registerAttributeRoutes)
