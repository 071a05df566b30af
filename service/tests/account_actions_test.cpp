// Status transitions of account actions, both axes: from → action → to, and the refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game_accounts/account_actions.h"
#include "http/api_error.h"

namespace lx::game_accounts {
namespace {

// The constructor lets a table row name just status and health; the two texts then default to
// empty.
struct State {
  State(SaleStatus status, Health health, std::string recoveryStatus = {},
        std::string voidSource = {})
      : status(status),
        health(health),
        recoveryStatus(std::move(recoveryStatus)),
        voidSource(std::move(voidSource)) {}
  SaleStatus status;
  Health health;
  std::string recoveryStatus;
  std::string voidSource;
};

// One table row: the starting state, the action's name and the expected result.
struct Case {
  State from;
  std::string action;
  std::optional<State> to;  // nothing: refused with 409
};

// Sets only the four fields that a State describes; the rest of the account keeps its defaults.
GameAccount accountIn(const State& state) {
  GameAccount account;
  account.status = state.status;
  account.health = state.health;
  account.recoveryStatus = state.recoveryStatus;
  account.voidSource = state.voidSource;
  return account;
}

// Runs each row through findAction and applyAction on a fresh account, so rows do not depend on
// each other.
TEST(AccountActionsTest, TransitionsAndRefusals) {
  using enum SaleStatus;
  // Voiding keeps the sale status, but void-restore does not bring a listed account back on sale:
  // Listed/Void becomes Unlisted/Normal. It is refused for a sold account and for one whose void
  // came from recovery-return. The recovery actions succeed only from 回收中 in these rows.
  const std::vector<Case> cases = {
      {{Listed, Health::Normal}, "mark-problem", State{Listed, Health::Problem}},
      {{Sold, Health::Normal}, "mark-problem", State{Sold, Health::Problem}},
      {{Listed, Health::Problem}, "mark-problem", std::nullopt},
      {{Listed, Health::Problem}, "restore", State{Listed, Health::Normal}},
      {{Listed, Health::Normal}, "restore", std::nullopt},
      {{Listed, Health::Normal}, "void", State{Listed, Health::Void}},
      {{Unlisted, Health::Problem}, "void", State{Unlisted, Health::Void}},
      {{Unlisted, Health::Void}, "void", std::nullopt},
      {{Listed, Health::Void}, "void-restore", State{Unlisted, Health::Normal}},
      {{Sold, Health::Void}, "void-restore", std::nullopt},
      {{Unlisted, Health::Void, "", "recovery-return"}, "void-restore", std::nullopt},
      {{Unlisted, Health::Normal}, "void-restore", std::nullopt},
      {{Unlisted, Health::Normal, "回收中"},
       "recovery-complete",
       State{Unlisted, Health::Normal, "已完成"}},
      {{Unlisted, Health::Normal, "已完成"}, "recovery-complete", std::nullopt},
      {{Unlisted, Health::Normal, "回收中"},
       "recovery-return",
       State{Unlisted, Health::Void, "已退还", "recovery-return"}},
      {{Unlisted, Health::Normal, ""}, "recovery-return", std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the row in failure messages, since all rows share the same assertions.
    SCOPED_TRACE(c.action + " from " + std::string(saleStatusText(c.from.status)) + "/" +
                 std::string(healthText(c.from.health)));
    auto account = accountIn(c.from);
    const auto action = findAction(c.action);
    // Stops the whole test when a name is unknown, because the action is dereferenced below.
    ASSERT_TRUE(action);
    if (!c.to) {
      try {
        // A reason is sent here too, so a refusal cannot be put down to a missing one.
        applyAction(account, *action, nlohmann::json{{"reason", "原因"}});
        // Reached only when applyAction did not throw, which would otherwise pass unnoticed.
        ADD_FAILURE() << "not refused";
      } catch (const http::ApiError& error) {
        EXPECT_EQ(error.status(), 409);
      }
      continue;
    }
    applyAction(account, *action, nlohmann::json{{"reason", "原因"}});
    // All four fields are compared, so a field that should have stayed the same is checked too.
    EXPECT_EQ(account.status, c.to->status);
    EXPECT_EQ(account.health, c.to->health);
    EXPECT_EQ(account.recoveryStatus, c.to->recoveryStatus);
    EXPECT_EQ(account.voidSource, c.to->voidSource);
  }
  // A name that is no action gives an empty result instead of throwing.
  EXPECT_FALSE(findAction("../../etc"));
}

// Health outweighs the sale status when it is not Normal: Listed with Problem gives "problem", and
// Sold with Void gives "void".
TEST(AccountActionsTest, ShelfStateCombinesBothAxes) {
  EXPECT_EQ(shelfStateCode(SaleStatus::Listed, Health::Normal), "listed");
  EXPECT_EQ(shelfStateCode(SaleStatus::Listed, Health::Problem), "problem");
  EXPECT_EQ(shelfStateCode(SaleStatus::Sold, Health::Void), "void");
  // Each listed text must lead to a code and back to the same text, so the two mappings cannot
  // drift apart.
  for (const auto text : shelfStateTexts()) {
    const auto code = shelfStateFromText(text);
    ASSERT_TRUE(code) << text;
    EXPECT_EQ(shelfStateText(*code), text);
  }
  EXPECT_FALSE(shelfStateFromText("正常"));
}

}  // namespace
}  // namespace lx::game_accounts
