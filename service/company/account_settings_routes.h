// GET/PUT /company/account-settings: the tenant's account business setting
// {saleWaitReminderDays} (1 to 365 days, 7 until the tenant changes it).
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::company {

void registerAccountSettingsRoutes(http::Router& router, Services& services);

}  // namespace lx::company
