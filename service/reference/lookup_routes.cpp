/*
 * Registers the catalogue, organization and dictionary routes on one router by passing it to each
 * group's own register function.
 */
#include "reference/lookup_routes.h"

#include "reference/catalog_routes.h"
#include "reference/dictionary_routes.h"
#include "reference/organization_routes.h"

namespace lx::reference {

void registerLookupRoutes(http::Router& router, Services& services) {
  registerCatalogRoutes(router, services);
  registerOrganizationRoutes(router, services);
  registerDictionaryRoutes(router, services);
}

}  // namespace lx::reference
