// Platform task rules: the task's status from its items, what each action allows, and the
// change feed's comparison of the shown rows with the matching tasks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform_tasks/task_rules.h"

namespace lx::platform_tasks {
namespace {

// Each word must be one statusOf() knows, since the optional is dereferenced unchecked.
std::vector<Status> statuses(std::initializer_list<std::string_view> words) {
  std::vector<Status> items;
  for (const auto word : words) items.push_back(*statusOf(word));
  return items;
}

TEST(TaskRulesTest, TheTaskStatusIsTheFirstRuleThatApplies) {
  // The cases follow the precedence: 执行中 wins over 排队, which wins over 等待平台. Once no item is in
  // those states, items that are all 已取消 or all 成功 give that status, some 成功 among others gives
  // 部分失败, and none gives 失败.
  const struct {
    std::vector<std::string_view> items;
    std::string_view task;
  } cases[] = {
      {{"成功", "执行中", "排队"}, "执行中"},
      {{"成功", "排队", "等待平台"}, "排队"},
      {{"失败", "等待平台"}, "等待平台"},
      {{"已取消", "已取消"}, "已取消"},
      {{"成功", "成功"}, "成功"},
      {{"成功", "已取消"}, "部分失败"},
      {{"成功", "待人工"}, "部分失败"},
      {{"待人工", "失败"}, "失败"},
      {{"待人工"}, "失败"},
      {{"已取消", "失败"}, "失败"},
  };
  for (const auto& test : cases) {
    std::vector<Status> items;
    items.reserve(test.items.size());
    for (const auto word : test.items) items.push_back(*statusOf(word));
    EXPECT_EQ(text(*taskStatus(items)), test.task) << test.items.size() << " items";
  }
  // No items means no status, so callers must check the optional before using it.
  EXPECT_FALSE(taskStatus({}));
}

TEST(TaskRulesTest, ActionsFollowTheTypeAndTheStatuses) {
  const auto sync = TaskType::SyncAccounts;
  const auto list = TaskType::List;
  // A store's goods being read is steered by its own status; other tasks by their items.
  EXPECT_TRUE(canRetryTask(sync, Status::Canceled, {}));
  EXPECT_FALSE(canRetryTask(sync, Status::Running, {}));
  EXPECT_TRUE(canCancelTask(sync, Status::Running, {}));
  EXPECT_FALSE(canCancelTask(sync, Status::Failed, {}));
  // One item that can be retried is enough: 待人工 can, 成功 cannot.
  EXPECT_TRUE(canRetryTask(list, Status::PartlyFailed, statuses({"成功", "待人工"})));
  // The task's own status does not decide here: it is Failed, yet neither a cancelled nor a
  // successful item can be retried.
  EXPECT_FALSE(canRetryTask(list, Status::Failed, statuses({"已取消", "成功"})));
  EXPECT_TRUE(canCancelTask(list, Status::WaitingPlatform, statuses({"成功", "等待平台"})));
  EXPECT_FALSE(canCancelTask(list, Status::Failed, statuses({"失败", "成功"})));

  // An item being executed allows neither action, while one in 待人工 allows both.
  for (const auto& [word, retry, cancel] : {std::tuple{"排队", false, true},
                                            {"执行中", false, false},
                                            {"等待平台", false, true},
                                            {"成功", false, false},
                                            {"失败", true, false},
                                            {"已取消", false, false},
                                            {"待人工", true, true}}) {
    EXPECT_EQ(canRetryItem(*statusOf(word)), retry) << word;
    EXPECT_EQ(canCancelItem(*statusOf(word)), cancel) << word;
  }
  // A manual item can be completed without the flag, a queued one only with it, and for Withdraw
  // even a manual item is refused.
  EXPECT_TRUE(canCompleteItem(list, Status::Manual, false));
  EXPECT_TRUE(canCompleteItem(list, Status::Queued, true));
  EXPECT_FALSE(canCompleteItem(list, Status::Queued, false));
  EXPECT_FALSE(canCompleteItem(TaskType::Withdraw, Status::Manual, false));

  EXPECT_EQ(steeringPermission(sync), "platforms.sync");
  EXPECT_EQ(steeringPermission(TaskType::Withdraw), "account.listing-withdraw");
  EXPECT_EQ(steeringPermission(TaskType::Renovate), "account.listing-create");
  // Type names must match exactly; a space inside is not ignored.
  EXPECT_FALSE(taskTypeOf("上 架"));
  EXPECT_EQ(text(*taskTypeOf("更新商品")), "更新商品");
}

TEST(TaskRulesTest, KnownRowsAreReadStrictly) {
  const auto read = parseKnown("t1:3,t-2:0");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].id, "t-2");
  EXPECT_EQ(read[0].version, 3);
  EXPECT_TRUE(parseKnown("").empty());
  // One bad entry rejects the whole text. Besides malformed pairs this covers a negative version,
  // a number of twenty digits that overflows 64 bits, and the same id given twice.
  for (const auto* bad : {"t1", "t1:", ":3", "t1:3,", ",t1:3", "t1:-1", "t1:3x", "t1:1:2",
                          "t1:99999999999999999999", "t1:1,t1:2"}) {
    EXPECT_THROW(parseKnown(bad), std::invalid_argument) << bad;
  }
  // The second argument caps the number of rows: three entries exceed a limit of 2.
  EXPECT_THROW(parseKnown("a:1,b:1,c:1", 2), std::invalid_argument);
}

TEST(TaskRulesTest, TheFeedSendsNewRemovedAndChangedRowsOnly) {
  // Versions decide what a known row needs: "kept" is 2 on both sides and is left out, "changed"
  // went from 4 to 5 and is sent.
  const std::vector<KnownTask> known = {{"kept", 2}, {"changed", 4}, {"finished", 7}};
  const std::vector<MatchingTask> matching = {
      {"fresh", 1, 12}, {"old-unseen", 3, 5}, {"kept", 2, 6}, {"changed", 5, 4}};
  // The 10 is held against the last number of rows that are not yet known: "fresh" with 12 is sent
  // as new, "old-unseen" with 5 is not. It does not hold back a known row, as "changed" is sent
  // with 4.
  const auto changes = feedChanges(known, matching, 10);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].id, "fresh");
  EXPECT_EQ(changes[0].kind, ChangeKind::New);
  EXPECT_EQ(changes[1].id, "changed");
  EXPECT_EQ(changes[1].kind, ChangeKind::Update);
  // A finished task no longer in the "进行中" view goes away.
  EXPECT_EQ(changes[2].id, "finished");
  EXPECT_EQ(changes[2].kind, ChangeKind::Remove);
  // When nothing differs the result is empty, not a list of unchanged rows.
  EXPECT_TRUE(feedChanges({{"kept", 2}}, {{"kept", 2, 6}}, 10).empty());
}

}  // namespace
}  // namespace lx::platform_tasks
