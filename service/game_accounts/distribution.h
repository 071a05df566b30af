// Distribution of accounts to the tenant's stores: the four operations (push, take down,
// renovate, query the platform state), which accounts qualify for each, and the window a
// scheduled push must fall in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "auth/permissions.h"
#include "common/clock.h"
#include "game_accounts/account.h"

namespace lx::game_accounts {

enum class Distribution { List, Delist, Renovate, Sync };

struct DistributionOperation {
  std::string_view key;  // `list` …
  Distribution kind;
  auth::PermissionKey permission;
  // Why a qualifying account was not acted on: it has no store to act on.
  std::string_view nothingToDo;
};

// The operation of a request's `action`, or nothing.
std::optional<DistributionOperation> findDistribution(std::string_view key);

// Why `account` does not qualify for the operation, in Chinese; nothing when it qualifies.
// Only a "正常" account qualifies; a push needs "待上架" and no open recovery order, the others
// need "已上架".
std::optional<std::string> disqualification(const GameAccount& account, Distribution kind);

inline constexpr int kScheduleMinLeadMinutes = 120;
inline constexpr int kScheduleMaxDays = 7;

// Why a push scheduled at `at` is refused, in Chinese; nothing when it lies between now plus
// the lead (one minute of tolerance) and now plus seven days.
std::optional<std::string> scheduleRefusal(TimePoint at, TimePoint now, int leadMinutes);

}  // namespace lx::game_accounts
