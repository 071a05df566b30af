// The rules of platform tasks that do not depend on where tasks are kept: the task's status made
// from its items, which actions a task or an item allows, who may steer which type, and the
// change feed's comparison of what a screen shows with what matches now.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lx::platform_tasks {

enum class TaskType { List, Withdraw, Renovate, Sync, SyncAccounts, UpdateGoods };

// Item statuses; `PartlyFailed` is a task's only, `Manual` an item's only.
enum class Status {
  Queued,
  Running,
  WaitingPlatform,
  Succeeded,
  PartlyFailed,
  Failed,
  Canceled,
  Manual
};

// The words sent and received: "上架", "排队"…
std::string_view text(TaskType type);
std::string_view text(Status status);
std::optional<TaskType> taskTypeOf(std::string_view text);
std::optional<Status> statusOf(std::string_view text);

// The task's status from its items, by the first rule that applies: any running → 执行中, any
// queued → 排队, any waiting for the platform → 等待平台, all canceled → 已取消, all succeeded →
// 成功, some succeeded → 部分失败, else 失败 (待人工 counts as not succeeded). Nothing without
// items: such a task (a store's goods being read) keeps the status its run gives it.
std::optional<Status> taskStatus(const std::vector<Status>& items);

// The permission that steering a task of this type needs.
std::string_view steeringPermission(TaskType type);
inline constexpr std::string_view kCompletePermission = "account.listing-review";

bool canRetryTask(TaskType type, Status task, const std::vector<Status>& items);
bool canCancelTask(TaskType type, Status task, const std::vector<Status>& items);
bool canRetryItem(Status item);
bool canCancelItem(Status item);
// Manual completion of a listing item that needs a person or waits for its store's login.
bool canCompleteItem(TaskType type, Status item, bool storeWaitsForLogin);

// One row a screen shows, as `known` names it: "{id}:{version}".
struct KnownTask {
  std::string id;
  std::int64_t version = 0;
};

// Reads `known` strictly: entries "{id}:{version}" joined by ","; an empty text is no entry.
// Throws std::invalid_argument on anything else, on an id given twice, or beyond `most` entries.
std::vector<KnownTask> parseKnown(std::string_view known, std::size_t most = 200);

// A task that matches the filters now, with the tenant's change position of its creation.
struct MatchingTask {
  std::string id;
  std::int64_t version = 0;
  std::int64_t createdCursor = 0;
};

enum class ChangeKind { New, Remove, Update };

struct Change {
  std::string id;
  ChangeKind kind;
};

// What changed for a screen that shows `known` and last saw the cursor `since`: `remove` for a
// shown task that no longer matches, an update for a shown task whose version moved, `new` for
// a matching task created after `since` that is not shown; in the order of `matching` (newest
// first), removals last.
std::vector<Change> feedChanges(const std::vector<KnownTask>& known,
                                const std::vector<MatchingTask>& matching, std::int64_t since);

}  // namespace lx::platform_tasks
