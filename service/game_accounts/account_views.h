// The saved inventory views of the signed-in user (GET and PUT /navigation/account-views): the
// whole list of every tab, stored as the user's own, checked and kept in its order.
#pragma once

#include <nlohmann/json.hpp>

#include "app/services.h"
#include "http/router.h"

namespace lx::game_accounts {

// The list as stored: each view {id, name, tab, filters, columns} with a trimmed name, string
// filter values and column keys. Throws ApiError 400 (in Chinese) for anything else.
nlohmann::json checkedAccountViews(const nlohmann::json& views);

void registerAccountViewRoutes(http::Router& router, Services& services);

}  // namespace lx::game_accounts
