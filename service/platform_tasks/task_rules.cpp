/*
 * Decides what may happen to a platform task and what a polling screen has to be told, working on
 * plain values without a store or a clock. Two word tables translate between enums and the words
 * that are stored and sent. A task's status is derived from its items' statuses, and the retry,
 * cancel and complete rules are judged on those same enums. For the feed, parseKnown turns the
 * client's text into ids and versions, and feedChanges compares them with the tasks that match
 * now.
 */
#include "platform_tasks/task_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <stdexcept>
#include <utility>

namespace lx::platform_tasks {

namespace {

// Both directions of translation use this table. A type added to the enum needs an entry and a
// larger array size, or text() gives an empty word for it and taskTypeOf cannot read it back.
constexpr std::array<std::pair<TaskType, std::string_view>, 6> kTypes{{
    {TaskType::List, "上架"},
    {TaskType::Withdraw, "下架"},
    {TaskType::Renovate, "翻新"},
    {TaskType::Sync, "同步"},
    {TaskType::SyncAccounts, "同步账号"},
    {TaskType::UpdateGoods, "更新商品"},
}};

// These words are also written into item and task records, so changing one makes existing records
// unreadable to statusOf; the routes then take such an item as Failed.
constexpr std::array<std::pair<Status, std::string_view>, 8> kStatuses{{
    {Status::Queued, "排队"},
    {Status::Running, "执行中"},
    {Status::WaitingPlatform, "等待平台"},
    {Status::Succeeded, "成功"},
    {Status::PartlyFailed, "部分失败"},
    {Status::Failed, "失败"},
    {Status::Canceled, "已取消"},
    {Status::Manual, "待人工"},
}};

bool any(const std::vector<Status>& items, std::initializer_list<Status> wanted) {
  return std::any_of(items.begin(), items.end(), [&](Status item) {
    return std::find(wanted.begin(), wanted.end(), item) != wanted.end();
  });
}

// True for an empty list, which is why taskStatus handles that case before asking.
bool all(const std::vector<Status>& items, Status wanted) {
  return std::all_of(items.begin(), items.end(), [&](Status item) { return item == wanted; });
}

}  // namespace

std::string_view text(TaskType type) {
  for (const auto& [value, word] : kTypes)
    if (value == type) return word;
  return {};
}

std::string_view text(Status status) {
  for (const auto& [value, word] : kStatuses)
    if (value == status) return word;
  return {};
}

std::optional<TaskType> taskTypeOf(std::string_view word) {
  for (const auto& [value, known] : kTypes)
    if (known == word) return value;
  return std::nullopt;
}

std::optional<Status> statusOf(std::string_view word) {
  for (const auto& [value, known] : kStatuses)
    if (known == word) return value;
  return std::nullopt;
}

// The order of the tests decides mixed cases. Succeeded, Failed and Queued give Queued; Succeeded
// with Canceled gives PartlyFailed; Canceled with Failed gives Failed, as nothing succeeded.
std::optional<Status> taskStatus(const std::vector<Status>& items) {
  if (items.empty()) return std::nullopt;
  if (any(items, {Status::Running})) return Status::Running;
  if (any(items, {Status::Queued})) return Status::Queued;
  if (any(items, {Status::WaitingPlatform})) return Status::WaitingPlatform;
  if (all(items, Status::Canceled)) return Status::Canceled;
  if (all(items, Status::Succeeded)) return Status::Succeeded;
  if (any(items, {Status::Succeeded})) return Status::PartlyFailed;
  return Status::Failed;
}

std::string_view steeringPermission(TaskType type) {
  switch (type) {
    case TaskType::SyncAccounts:
      return "platforms.sync";
    case TaskType::Withdraw:
      return "account.listing-withdraw";
    // Covers List, Renovate, Sync and UpdateGoods. A newly added type lands here too unless it
    // gets its own case.
    default:
      return "account.listing-create";
  }
}

// An account sync is judged by its own status, since it may have no items yet, and may be
// restarted after a cancel. Other types need a failed or manual item, so a task whose items are
// all canceled cannot be retried.
bool canRetryTask(TaskType type, Status task, const std::vector<Status>& items) {
  if (type == TaskType::SyncAccounts) {
    return task == Status::Failed || task == Status::PartlyFailed || task == Status::Canceled;
  }
  return any(items, {Status::Failed, Status::Manual});
}

// A running account sync can be canceled, but a running item cannot: for other types a task whose
// unfinished items are all running is refused.
bool canCancelTask(TaskType type, Status task, const std::vector<Status>& items) {
  if (type == TaskType::SyncAccounts) return task == Status::Queued || task == Status::Running;
  return any(items, {Status::Queued, Status::WaitingPlatform, Status::Manual});
}

bool canRetryItem(Status item) { return item == Status::Failed || item == Status::Manual; }

bool canCancelItem(Status item) {
  return item == Status::Queued || item == Status::WaitingPlatform || item == Status::Manual;
}

bool canCompleteItem(TaskType type, Status item, bool storeWaitsForLogin) {
  return type == TaskType::List &&
         (item == Status::Manual || (item == Status::Queued && storeWaitsForLogin));
}

std::vector<KnownTask> parseKnown(std::string_view known, std::size_t most) {
  std::vector<KnownTask> entries;
  if (known.empty()) return entries;
  std::size_t start = 0;
  // The comparison includes the end so that a trailing comma is noticed: "a:1," leaves start at 4,
  // equal to the size, and the empty entry read there is refused. After a proper last entry, start
  // is one past the size and the loop ends.
  while (start <= known.size()) {
    const std::size_t end = std::min(known.find(',', start), known.size());
    const std::string_view entry = known.substr(start, end - start);
    const std::size_t colon = entry.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == entry.size()) {
      throw std::invalid_argument("known entry");
    }
    const std::string_view id = entry.substr(0, colon);
    const std::string_view digits = entry.substr(colon + 1);
    std::int64_t version = 0;
    const auto [rest, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), version);
    // from_chars stops at the first character it cannot use, so "12x" is caught by `rest`, an
    // overflow by `error` and "-1" by the sign test. The split was made at the last colon, so a
    // colon left in the id means an entry like "a:b:1".
    if (error != std::errc{} || rest != digits.data() + digits.size() || version < 0 ||
        id.find(':') != std::string_view::npos || id.size() > 64) {
      throw std::invalid_argument("known entry");
    }
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const KnownTask& earlier) { return earlier.id == id; })) {
      throw std::invalid_argument("known: an id twice");
    }
    entries.push_back({std::string(id), version});
    // Tested after adding, so exactly `most` entries pass and the next one throws.
    if (entries.size() > most) throw std::invalid_argument("known: too many entries");
    start = end + 1;
  }
  return entries;
}

std::vector<Change> feedChanges(const std::vector<KnownTask>& known,
                                const std::vector<MatchingTask>& matching, std::int64_t since) {
  // The keys are views into `known` and `matching`, which outlive both maps.
  std::map<std::string_view, std::int64_t> shown;
  for (const auto& entry : known) shown[entry.id] = entry.version;
  std::vector<Change> changes;
  std::map<std::string_view, bool> stillMatching;
  for (const auto& task : matching) {
    stillMatching[task.id] = true;
    const auto found = shown.find(task.id);
    if (found == shown.end()) {
      // With since at 40, an unseen task created at 41 is new, while one created at 35 that has
      // only now begun to match is not reported.
      if (task.createdCursor > since) changes.push_back({task.id, ChangeKind::New});
    } else if (found->second != task.version) {
      changes.push_back({task.id, ChangeKind::Update});
    }
  }
  for (const auto& entry : known) {
    if (!stillMatching.contains(entry.id)) changes.push_back({entry.id, ChangeKind::Remove});
  }
  return changes;
}

}  // namespace lx::platform_tasks
