// Platform tasks as kept: the task, its part per store, its items (one per account and store),
// the tenant's change sequence, and the queue of items the runner reads across tenants.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/database.h"
#include "store/list_params.h"

namespace lx::store {

struct PlatformTaskRecord {
  std::string id;
  std::string tenantId;
  std::string code;
  std::string type;
  std::string status;
  std::int64_t version = 1;
  std::int64_t createdCursor = 0;
  std::int64_t changedCursor = 0;
  std::optional<std::string> scheduledAt;
  std::optional<std::string> reissuedBy;
  std::optional<std::string> reissuedAt;
  std::string createdBy;
  std::string createdAt;
  std::optional<std::string> finishedAt;
  std::string error;
  // JSON texts of a store's goods read: figures, progress, goods matched to no account.
  std::optional<std::string> summary;
  std::optional<std::string> progress;
  std::optional<std::string> unmatched;
};

struct PlatformStoreTaskRecord {
  std::string id;
  std::string taskId;
  std::string channelId;    // the store
  std::string channelCode;  // its platform
  std::string channelName;  // "{platform}·{store}"
  std::string status;
  bool waitingLogin = false;
  std::int64_t position = 0;
};

struct PlatformTaskItemRecord {
  std::string id;
  std::string taskId;
  std::string storeTaskId;
  std::string tenantId;
  std::string accountId;
  std::optional<std::string> listingId;
  std::string status;
  std::string message;
  std::optional<std::string> reason;
  std::optional<bool> relist;
  std::optional<std::string> externalId;
  std::optional<std::string> externalCode;
  std::string failures = "[]";  // JSON list
  std::int64_t attempts = 0;
  std::optional<std::string> dueAt;
  bool pendingAuth = false;
  std::string work = "{}";  // JSON: what the runner of the type needs
  std::optional<std::string> reissuedBy;
  std::int64_t position = 0;
  std::string updatedAt;
};

// An item with what the screens show of its account.
struct PlatformTaskItemView {
  PlatformTaskItemRecord item;
  std::string number;
  std::string gameId;
  std::string gameName;
  std::string gameIconUrl;
  std::string loginAccount;
  std::string accountTypeName;
  std::string accountCreatedBy;
};

// Figures of a task's items in one store and status.
struct PlatformTaskItemFigure {
  std::string taskId;
  std::string storeTaskId;
  std::string status;
  std::int64_t items = 0;
  std::int64_t pendingAuth = 0;
  std::optional<std::string> nextDue;  // the earliest due time among them
};

struct PlatformTaskFilter {
  std::string keyword;  // task number or id, account number, platform product id or code
  std::optional<std::string> type;
  std::optional<std::string> status;
  std::optional<std::string> platformCode;
  std::vector<std::string> statuses;          // any of them (the "in progress" view); empty: any
  std::optional<std::string> scheduledAfter;  // queued with a start later than this time
};

class PlatformTaskStore {
 public:
  PlatformTaskStore(Connection& connection, std::string tenantId)
      : connection_(connection), tenantId_(std::move(tenantId)) {}

  // Moves the tenant's change sequence on by one and returns the new position.
  std::int64_t nextCursor();
  std::int64_t cursor();
  // The next task number of the tenant.
  std::int64_t nextNumber();

  void insert(const PlatformTaskRecord& task, const std::vector<PlatformStoreTaskRecord>& stores,
              const std::vector<PlatformTaskItemRecord>& items);
  std::optional<PlatformTaskRecord> find(std::string_view id);
  // A page, newest first, and the total of matching tasks.
  std::pair<std::vector<PlatformTaskRecord>, std::int64_t> list(const PlatformTaskFilter& filter,
                                                                const PageWindow& page);
  std::int64_t count(const PlatformTaskFilter& filter);
  // Of `ids`, the tasks that match the filter.
  std::vector<PlatformTaskRecord> matchingAmong(const PlatformTaskFilter& filter,
                                                const std::vector<std::string>& ids);
  // Matching tasks created after the change position `since`, newest first.
  std::vector<PlatformTaskRecord> createdAfter(const PlatformTaskFilter& filter, std::int64_t since,
                                               std::int64_t limit);

  std::vector<PlatformStoreTaskRecord> storeTasks(const std::vector<std::string>& taskIds);
  // Items of the tasks in their order; `limitPerTask` keeps the first ones of each.
  std::vector<PlatformTaskItemView> items(const std::vector<std::string>& taskIds,
                                          std::optional<std::int64_t> limitPerTask = {});
  std::vector<PlatformTaskItemFigure> itemFigures(const std::vector<std::string>& taskIds);
  // Task id -> the number of distinct accounts among its items.
  std::vector<std::pair<std::string, std::int64_t>> accountTotals(
      const std::vector<std::string>& taskIds);
  // Statuses of every item of a task (its status follows from them).
  std::vector<std::pair<std::string, std::string>> itemStatuses(std::string_view taskId);
  std::optional<PlatformTaskItemRecord> item(std::string_view id);
  // The items of one store (its id in every task) in a status.
  std::vector<PlatformTaskItemRecord> storeItems(std::string_view channelId,
                                                 std::string_view status);
  // The items of one listing in a status.
  std::vector<PlatformTaskItemRecord> listingItems(std::string_view listingId,
                                                   std::string_view status);

  void updateItem(const PlatformTaskItemRecord& item);
  void updateStoreTask(std::string_view id, std::string_view status, bool waitingLogin);
  // Saves the task's changing fields, its version one more and its change at the position given.
  void updateTask(const PlatformTaskRecord& task);

 private:
  Connection& connection_;
  std::string tenantId_;
};

// An item the runner may start, with its task and store.
struct DueTaskItem {
  PlatformTaskItemRecord item;
  std::string taskType;
  std::string channelId;
  std::string channelCode;
};

// The runner's reads and marks across tenants.
class PlatformTaskQueue {
 public:
  explicit PlatformTaskQueue(Connection& connection) : connection_(connection) {}

  // Items queued or waiting for the platform whose time has come, oldest first.
  std::vector<DueTaskItem> due(std::string_view now, std::int64_t limit);
  std::optional<std::string> lastStarted(std::string_view tenantId, std::string_view channelId);
  void markStarted(std::string_view tenantId, std::string_view channelId, std::string_view at);

 private:
  Connection& connection_;
};

}  // namespace lx::store
