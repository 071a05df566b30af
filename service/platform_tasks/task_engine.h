// The platform-task engine: making tasks, the runners each task type registers, the gates an
// item passes before it starts (its store signed in, the store's pause between operations, the
// login machine online where requests go through it), applying what a run gave, and the task's
// status, version and change position after every change.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "platform_tasks/task_rules.h"
#include "store/database.h"
#include "store/platform_task_store.h"

namespace lx::platform_tasks {

// One run of an item: a start (the item was queued) or a new query of the platform (it waited
// for the platform).
struct ItemRun {
  std::string tenantId;
  std::string taskId;
  std::string itemId;
  TaskType type = TaskType::List;
  Status status = Status::Queued;
  std::string channelId;
  std::string channelCode;
  std::string accountId;
  std::optional<std::string> listingId;
  nlohmann::json work;
  std::int64_t attempt = 1;
  TimePoint now;
  const std::atomic<bool>* stopping = nullptr;
};

// A failed attempt as kept with the item: what was sent and what came back.
struct Failure {
  std::string step;
  std::string message;
  nlohmann::json request;  // {method, url, headers, body}
  std::optional<int> httpStatus;
  std::string response;
};

struct ItemOutcome {
  enum class Kind { Succeeded, WaitingPlatform, Failed, NeedsPerson };
  Kind kind = Kind::Succeeded;
  std::string message;
  std::optional<std::string> externalId;
  std::optional<std::string> externalCode;
  std::optional<TimePoint> nextQueryAt;  // waiting for the platform: when to ask again
  bool pendingAuth = false;              // waiting for a QR scan or an authorization
  std::optional<Failure> failure;
  bool retryable = true;  // a failure another try may mend

  static ItemOutcome succeeded(std::string message = {}) {
    ItemOutcome outcome;
    outcome.message = std::move(message);
    return outcome;
  }
  static ItemOutcome failed(Failure failure, bool retryable = true) {
    ItemOutcome outcome;
    outcome.kind = Kind::Failed;
    outcome.message = failure.message;
    outcome.failure = std::move(failure);
    outcome.retryable = retryable;
    return outcome;
  }
};

using ItemRunner = std::function<ItemOutcome(const ItemRun&)>;

struct StoreGate {
  bool signedIn = true;
  std::chrono::seconds interval{0};  // the least time between two operations in the store
};

struct AgentGate {
  bool required = false;  // the platform requests go through the login machine
  bool online = false;
};

// What the engine asks the rest of the service, filled by the folders that own stores, the
// login machine and the work of each type. Without a runner, items of the type wait.
class TaskRunners {
 public:
  void add(TaskType type, ItemRunner runner) { runners_[type] = std::move(runner); }
  void remove(TaskType type) { runners_.erase(type); }
  const ItemRunner* find(TaskType type) const;

  // The store's state; none: the store is gone (its items fail).
  std::function<std::optional<StoreGate>(store::Connection&, const std::string& tenantId,
                                         const std::string& channelId)>
      storeGate;
  std::function<AgentGate(store::Connection&, const std::string& tenantId)> agentGate;
  // Called in the writing transaction when items are cancelled or completed by hand, so that the
  // listings follow.
  std::function<void(store::Connection&, const store::PlatformTaskItemRecord&, TaskType)>
      itemCancelled;
  std::function<void(store::Connection&, const store::PlatformTaskItemRecord&, TaskType)>
      itemCompleted;
  // Called in the writing transaction when a run leaves an item in an end state (成功, 失败,
  // 待人工), so that the listings follow what the platform gave.
  std::function<void(store::Connection&, const store::PlatformTaskItemRecord&, TaskType)>
      itemFinished;

  StoreGate gateOf(store::Connection& connection, const std::string& tenantId,
                   const std::string& channelId, bool& known) const;
  AgentGate agentOf(store::Connection& connection, const std::string& tenantId) const;

 private:
  std::map<TaskType, ItemRunner> runners_;
};

struct NewTaskItem {
  std::string accountId;
  std::optional<std::string> listingId;
  std::optional<std::string> reason;
  std::optional<bool> relist;
  nlohmann::json work = nlohmann::json::object();
};

struct NewStoreTask {
  std::string channelId;
  std::string channelCode;
  std::string channelName;
  std::chrono::minutes delay{0};  // the store's wait before a listing starts
  std::vector<NewTaskItem> items;
};

struct NewTask {
  TaskType type = TaskType::List;
  std::string createdBy;  // a user name, or "system"
  std::optional<TimePoint> scheduledAt;
  std::vector<NewStoreTask> stores;
};

// Makes a queued task in the caller's transaction; its items are due at the schedule or after
// their store's delay.
store::PlatformTaskRecord createTask(store::Connection& connection, const std::string& tenantId,
                                     const NewTask& task, TimePoint now);

// After items changed: the stores' and the task's status from the items, the finish time, one
// more version and a new change position. `waitingLogin` names stores whose flag changes.
void settleTask(store::PlatformTaskStore& tasks, store::PlatformTaskRecord& task, TimePoint now,
                const std::map<std::string, bool>& waitingLogin = {});

// The failure as kept: numbered, timed, and with cookies, authorization headers, tokens and
// passwords replaced by "***" before anything is stored.
nlohmann::json storedFailure(const Failure& failure, std::int64_t attempt, TimePoint at);
nlohmann::json redacted(const nlohmann::json& request);

// A store stopped (switched off, or its sign-in identity changed): its queued items end as
// cancelled with `message`, in the caller's transaction. Returns how many.
std::int64_t cancelStoreItems(store::Connection& connection, const std::string& tenantId,
                              const std::string& channelId, const std::string& message,
                              const TaskRunners& runners, TimePoint now);

// The queued items of one listing end as cancelled with `message` (the listing was taken back
// before it was pushed), in the caller's transaction. Returns how many.
std::int64_t cancelListingItems(store::Connection& connection, const std::string& tenantId,
                                const std::string& listingId, const std::string& message,
                                const TaskRunners& runners, TimePoint now);

// Retries of a failed start: how many tries in all, and the wait before the next.
inline constexpr std::int64_t kMostAttempts = 3;
std::chrono::seconds retryWait(std::int64_t attempt);

}  // namespace lx::platform_tasks
