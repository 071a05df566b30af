// The actions on one store listing of an account: its QR authorization (start, state, a new QR
// code), a new check of a product the platform still holds, putting a product that failed to
// come back on sale again, and taking one product down now.
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::listings {

void registerListingRoutes(http::Router& router, Services& services);

}  // namespace lx::listings
