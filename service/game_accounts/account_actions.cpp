/*
 * Looks up an action by name and moves an account's health, sale status or recovery status
 * accordingly. findAction returns the entry with the permission it needs, which is carried along
 * but not checked here, and applyAction picks its branch by the same name. Each branch checks the
 * current state before its first write, so a refusal leaves the account as it was.
 */
#include "game_accounts/account_actions.h"

#include <array>

#include "common/text.h"
#include "http/api_error.h"
#include "http/json_body.h"

namespace lx::game_accounts {

namespace {

constexpr std::size_t kMaxReasonLength = 200;
// The void of a returned account: automatic, so it cannot be restored.
constexpr std::string_view kReturnVoidSource = "recovery-return";

constexpr std::array<AccountAction, 6> kActions{{
    {"mark-problem", "account.mark-problem"},
    {"restore", "account.restore"},
    {"void", "account.void"},
    {"void-restore", "account.void-restore"},
    {"recovery-complete", "account.recovery-complete"},
    {"recovery-return", "account.recovery-return"},
}};

[[noreturn]] void refuse(std::string message) {
  throw http::ApiError(409, "INVALID_STATE", std::move(message));
}

std::string reasonOf(const nlohmann::json& body) {
  // Lets an action be sent without a body, since JsonBody refuses a value that is not an object.
  if (!body.is_object()) return {};
  auto reason = http::JsonBody(body).text("reason").value_or("");
  if (characterCount(reason) > kMaxReasonLength) {
    throw http::ApiError::validation("原因最多 200 字");
  }
  return reason;
}

}  // namespace

std::optional<AccountAction> findAction(std::string_view name) {
  for (const auto& action : kActions) {
    if (action.name == name) return action;
  }
  return std::nullopt;
}

void applyAction(GameAccount& account, const AccountAction& action, const nlohmann::json& body) {
  // Read ahead of the branches, so an overlong reason is refused even for actions that ignore it.
  const auto reason = reasonOf(body);
  const auto& name = action.name;
  if (name == "mark-problem") {
    if (account.health != Health::Normal) refuse("只有正常的账号可以标记为问题号");
    account.health = Health::Problem;
    account.problemReason = reason;
  } else if (name == "restore") {
    if (account.health != Health::Problem) refuse("只有问题号可以恢复正常");
    account.health = Health::Normal;
    account.problemReason.clear();
  } else if (name == "void") {
    if (account.health == Health::Void) refuse("账号已是作废号");
    account.health = Health::Void;
    account.voidReason = reason;
    // An empty source marks a manual void, which void-restore requires.
    account.voidSource.clear();
  } else if (name == "void-restore") {
    if (account.health != Health::Void) refuse("只有作废号可以恢复");
    if (account.status == SaleStatus::Sold) refuse("已售出的账号不能作废恢复");
    if (!account.voidSource.empty() || !account.mergedInto.empty()) {
      refuse("只能恢复手动作废的号，售后联动、退还号主或合并的作废不能恢复");
    }
    account.health = Health::Normal;
    // The account comes back as unlisted even if it was listed or selling before the void.
    account.status = SaleStatus::Unlisted;
    account.voidReason.clear();
  } else if (name == "recovery-complete") {
    if (account.recoveryStatus != kRecoveryOpen) refuse("只有回收中的账号可以完成回收");
    // Leaving the open status also keeps both recovery actions from running again.
    account.recoveryStatus = "已完成";
  } else if (name == "recovery-return") {
    if (account.recoveryStatus != kRecoveryOpen) refuse("只有回收中的账号可以退还号主");
    account.recoveryStatus = "已退还";
    account.health = Health::Void;
    account.voidReason = "还号";
    account.voidSource = kReturnVoidSource;
  }
}

}  // namespace lx::game_accounts
