/*
 * Gives the mode's text, as TenantStore writes it to the database.
 */
#include "tenants/tenant.h"

namespace lx::tenants {

std::string_view modeName(Mode mode) {
  return mode == Mode::Maintenance ? "maintenance" : "normal";
}

}  // namespace lx::tenants
