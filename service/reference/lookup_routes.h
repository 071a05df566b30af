// The reference lists `/{kind}` of the workbench: `games`, `game-servers`, `departments`,
// `employees` and `dictionary-items` (list, read, create, update, delete). Every other kind has
// no route and is answered 404 "接口不存在".
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::reference {

void registerLookupRoutes(http::Router& router, Services& services);

}  // namespace lx::reference
