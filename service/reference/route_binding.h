// Handlers written as free functions of the request and the services, bound for the router.
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::reference {

using ServiceHandler = http::Reply (*)(http::Request&, Services&);

inline http::Handler withServices(Services& services, ServiceHandler handler) {
  return [&services, handler](http::Request& request) { return handler(request, services); };
}

}  // namespace lx::reference
