// An operator who enters a tenant acts there with the rights of its administrator. Whatever such
// an operator changes or reveals there is written to the operation log under the operator's own
// identity: who, which tenant, when and what (the method and path of the call).
#pragma once

#include <string>

#include "app/services.h"
#include "auth/access.h"
#include "http/router.h"

namespace lx::auth {

// Wraps every route's handler: after a successful state-changing call (POST, PUT, PATCH,
// DELETE; revealing a password is one) by an operator inside a tenant, one line is logged.
void auditOperatorsInTenants(http::Router& router, Services& services);

// The line for an operator entering a tenant's workspace.
void logOperatorEntry(store::Connection& connection, const Access& access, Services& services);

}  // namespace lx::auth
