/*
 * A single call puts the catalog, organization and dictionary routes on one router, in that order,
 * sharing the caller's services.
 */
#include "lookups/lookup_routes.h"

#include "lookups/catalog_routes.h"
#include "lookups/dictionary_routes.h"
#include "lookups/organization_routes.h"

namespace lx::lookups {

void registerLookupRoutes(http::Router& router, Services& services) {
  registerCatalogRoutes(router, services);
  registerOrganizationRoutes(router, services);
  registerDictionaryRoutes(router, services);
}

}  // namespace lx::lookups
