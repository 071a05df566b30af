/*
 * Decides whether an account operation may go ahead. A request's key picks a row of a fixed table,
 * whose kind then selects the account rule in disqualification; scheduleRefusal separately checks
 * the time of a push. The functions keep no state, and the two checks answer with the reason for a
 * refusal or with nothing.
 */
#include "game_accounts/distribution.h"

#include <array>

namespace lx::game_accounts {

namespace {

constexpr std::array<DistributionOperation, 4> kOperations{{
    {"list", Distribution::List, "account.listing-create", "没有可上架的店铺"},
    {"delist", Distribution::Delist, "account.listing-withdraw", "账号没有可下架的店铺商品"},
    {"renovate", Distribution::Renovate, "account.listing-create", "账号没有可翻新的店铺商品"},
    {"sync", Distribution::Sync, "account.listing-create", "账号没有可同步的店铺商品"},
}};

std::string_view labelOf(Distribution kind) {
  switch (kind) {
    case Distribution::List:
      return "上架";
    case Distribution::Delist:
      return "下架";
    case Distribution::Renovate:
      return "翻新";
    case Distribution::Sync:
      return "同步状态";
  }
  return "";
}

// Whole hours read as hours: 120 gives "2 小时", while 90 gives "90 分钟".
std::string leadText(int minutes) {
  if (minutes % 60 == 0) return std::to_string(minutes / 60) + " 小时";
  return std::to_string(minutes) + " 分钟";
}

}  // namespace

std::optional<DistributionOperation> findDistribution(std::string_view key) {
  for (const auto& operation : kOperations) {
    if (operation.key == key) return operation;
  }
  return std::nullopt;
}

// The first failing rule gives the reason, so an account that is not healthy is reported as such
// whatever its sale status.
std::optional<std::string> disqualification(const GameAccount& account, Distribution kind) {
  if (account.health != Health::Normal) return "账号不是正常状态";
  if (kind == Distribution::List) {
    if (account.recoveryStatus == kRecoveryOpen) return "回收中的账号不能上架";
    if (account.status != SaleStatus::Unlisted) return "只有待上架的账号可以上架";
    return std::nullopt;
  }
  if (account.status != SaleStatus::Listed) {
    return "只有已上架的账号可以" + std::string(labelOf(kind));
  }
  return std::nullopt;
}

std::optional<std::string> scheduleRefusal(TimePoint at, TimePoint now, int leadMinutes) {
  using std::chrono::minutes;
  // With a lead of 120 minutes at 10:00, 11:59 still passes and 11:58:59 is refused. The minute
  // allows for time spent between choosing and sending.
  if (at < now + minutes(leadMinutes) - minutes(1)) {
    return "预约时间最早为 " + leadText(leadMinutes) + "后";
  }
  if (at > now + std::chrono::hours(24 * kScheduleMaxDays)) return "预约时间最晚为 7 天内";
  return std::nullopt;
}

}  // namespace lx::game_accounts
