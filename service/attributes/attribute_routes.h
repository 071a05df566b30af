// The attribute design of a game for forms and filters: GET /games/{gameId}/attribute-form.
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::attributes {

void registerAttributeRoutes(http::Router& router, Services& services);

}  // namespace lx::attributes
