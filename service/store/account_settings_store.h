// A tenant's account business setting: after how many days a sale still "出售中" is overdue.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/database.h"

namespace lx::store {

inline constexpr std::int64_t kDefaultSaleWaitReminderDays = 7;

// The stored value, else the default.
std::int64_t saleWaitReminderDays(Connection& connection, std::string_view tenantId);
void saveSaleWaitReminderDays(Connection& connection, std::string_view tenantId, std::int64_t days,
                              std::string_view now);

}  // namespace lx::store
