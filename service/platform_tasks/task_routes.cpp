// GET /platform-tasks, GET /platform-tasks/changes, GET /platform-tasks/{id} and
// POST /platform-tasks/{id}/actions/{retry|cancel|complete}. Every call is the caller's tenant's:
// another tenant's task is as unknown as a missing one. Steering a task needs the permission of
// its type; completing an item by hand needs the review permission as well.
#include "platform_tasks/task_routes.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "game_accounts/account_reader.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "http/list_query.h"
#include "platform_tasks/task_answers.h"
#include "platform_tasks/task_dispatcher.h"
#include "platform_tasks/task_engine.h"
#include "platform_tasks/task_rules.h"
#include "store/platform_task_store.h"

namespace lx::platform_tasks {

namespace {

using nlohmann::json;

// Compared with characterCount rather than a byte length. The refusal in externalText spells out
// the number 100, so the two have to change together.
constexpr std::size_t kLongestExternalId = 100;
// Checked against accountIds as sent, before duplicates are folded.
constexpr std::size_t kMostItemsPerAction = 500;
// A change poll takes the requested page size up to this: a limit of 20 stays 20, a limit of 500
// becomes 100.
constexpr std::int64_t kMostFeedPageSize = 100;

// The statuses of a task that still has work ahead, given as the words kept in task records,
// because the store filter compares with those.
std::vector<std::string> activeStatuses() {
  return {std::string(text(Status::Queued)), std::string(text(Status::Running)),
          std::string(text(Status::WaitingPlatform))};
}

// An absent or empty parameter counts as off, like "0" and "false". Anything but the four known
// words, such as "yes", is a validation error, so a mistyped flag does not silently widen the
// list.
bool flagOn(const http::Request& request, std::string_view name) {
  const auto value = request.query(name);
  if (!value || value->empty() || *value == "0" || *value == "false") return false;
  if (*value == "1" || *value == "true") return true;
  throw http::ApiError::validation("参数 " + std::string(name) + " 只能是 1 或 0");
}

// The list and the change feed both build their filter here. They have to select the same tasks
// for the same query, or the feed would report removals for rows the list still shows.
store::PlatformTaskFilter readFilter(const http::Request& request, TimePoint now) {
  store::PlatformTaskFilter filter;
  filter.keyword = trimmed(request.query("keyword").value_or(""));
  // Measured after trimming, so blanks around the keyword do not count towards the 100.
  if (characterCount(filter.keyword) > 100)
    throw http::ApiError::validation("搜索内容最多 100 个字");
  if (const auto type = request.query("type"); type && !type->empty()) {
    if (!taskTypeOf(*type)) throw http::ApiError::validation("未知的任务类型");
    filter.type = *type;
  }
  if (const auto status = request.query("status"); status && !status->empty()) {
    // statusOf knows the word for Manual, but taskStatus cannot give that status to a task, so
    // filtering tasks by it is refused like an unknown word.
    if (!statusOf(*status) || *status == text(Status::Manual)) {
      throw http::ApiError::validation("未知的任务状态");
    }
    filter.status = *status;
  }
  if (const auto platform = request.query("channelId"); platform && !platform->empty()) {
    filter.platformCode = *platform;
  }
  // `pending` and `active` mean the same here. They fill `statuses` and leave a single `status`
  // given beside them in place.
  if (flagOn(request, "pending") || flagOn(request, "active")) filter.statuses = activeStatuses();
  if (flagOn(request, "scheduled")) filter.scheduledAfter = formatUtc(now);
  return filter;
}

// `cursor`, `waitingAgent` and `scheduled`, which every list answer carries.
void addPosition(json& answer, store::Connection& connection, store::PlatformTaskStore& tasks,
                 const Services& services, const std::string& tenantId, TimePoint now) {
  // The screen is told that it waits for an agent when the tenant needs one and none is online; a
  // tenant that needs no agent gets false.
  const auto agent = services.taskRunners.agentOf(connection, tenantId);
  // A fresh filter: this count ignores the caller's keyword, type and status.
  store::PlatformTaskFilter scheduled;
  scheduled.scheduledAfter = formatUtc(now);
  // The client sends this position back as `since`. It is read in the same transaction as the
  // rows, because a position taken later could lie past a task that the answer does not contain.
  answer["cursor"] = tasks.cursor();
  answer["waitingAgent"] = agent.required && !agent.online;
  answer["scheduled"] = tasks.count(scheduled);
}

// GET /platform-tasks
http::Reply listTasks(http::Request& request, Services& services) {
  const auto& access = auth::require(request, "account.view");
  // One clock reading serves both the `scheduled` filter and the scheduled count, so the two
  // cannot disagree about a task that falls due during the call.
  const auto now = services.clock();
  const auto filter = readFilter(request, now);
  const auto page = http::readListRequest(request);
  auto connection = services.database.connect();
  // Rows, total, cursor and scheduled count are read inside one read transaction, so that they
  // describe the same state.
  store::Transaction snapshot(*connection, store::TransactionMode::Read);
  store::PlatformTaskStore tasks(*connection, access.tenant->id);
  const auto [records, total] = tasks.list(filter, *page.window());
  json answer =
      http::listAnswer(taskRows(tasks, records, game_accounts::visibilityOf(access)), total);
  addPosition(answer, *connection, tasks, services, access.tenant->id, now);
  snapshot.commit();
  return http::Reply::json(answer);
}

// GET /platform-tasks/changes
http::Reply taskChanges(http::Request& request, Services& services) {
  // The feed gathers the shown tasks that still match and the tasks created after `since`, lets
  // feedChanges compare them with `known`, and builds full rows just for what is new or updated.
  const auto& access = auth::require(request, "account.view");
  const auto now = services.clock();
  const auto filter = readFilter(request, now);
  const auto page = http::readListRequest(request);
  std::vector<KnownTask> known;
  try {
    // parseKnown reports bad input as std::invalid_argument; it is turned into a validation error
    // here so that the client gets a proper refusal.
    known = parseKnown(request.query("known").value_or(""));
  } catch (const std::invalid_argument&) {
    throw http::ApiError::validation("参数 known 格式不正确");
  }
  // Without `since` the comparison starts at 0, so a matching task that is not in `known` and has
  // a creation position above 0 is reported as new.
  std::int64_t since = 0;
  if (const auto text = request.query("since"); text && !text->empty()) {
    const auto parsed = wholeNumber(*text);
    if (!parsed || *parsed < 0) throw http::ApiError::validation("参数 since 格式不正确");
    since = *parsed;
  }
  auto connection = services.database.connect();
  store::Transaction snapshot(*connection, store::TransactionMode::Read);
  store::PlatformTaskStore tasks(*connection, access.tenant->id);
  std::vector<std::string> knownIds;
  knownIds.reserve(known.size());
  for (const auto& entry : known) knownIds.push_back(entry.id);
  // Shown tasks are checked against the filter again. An id missing from this result becomes a
  // removal in feedChanges, whether the task is gone or has merely stopped matching.
  auto records = tasks.matchingAmong(filter, knownIds);
  const auto created =
      tasks.createdAfter(filter, since, std::min(page.window()->limit, kMostFeedPageSize));
  // A task already shown may also have been created after `since` and then comes from both
  // queries. Without this set it would enter the comparison twice and could be reported twice.
  std::set<std::string> seen;
  for (const auto& record : records) seen.insert(record.id);
  for (const auto& record : created) {
    if (seen.insert(record.id).second) records.push_back(record);
  }
  // Merging broke the order, and feedChanges keeps the order it is given. The id decides between
  // equal creation times, so the result does not vary from poll to poll.
  std::ranges::sort(records, [](const auto& a, const auto& b) {
    return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id;
  });
  std::vector<MatchingTask> matching;
  matching.reserve(records.size());
  for (const auto& record : records) {
    matching.push_back({record.id, record.version, record.createdCursor});
  }
  const auto changes = feedChanges(known, matching, since);
  // Removals carry no data and unchanged tasks are not in `changes`, so rows are built for the
  // remainder alone.
  std::vector<store::PlatformTaskRecord> changed;
  for (const auto& change : changes) {
    if (change.kind == ChangeKind::Remove) continue;
    const auto record = std::ranges::find(records, change.id, &store::PlatformTaskRecord::id);
    if (record != records.end()) changed.push_back(*record);
  }
  const auto rows = taskRows(tasks, changed, game_accounts::visibilityOf(access));
  json items = json::array();
  for (const auto& change : changes) {
    json entry = {{"key", change.id}};
    if (change.kind == ChangeKind::Remove) {
      entry["type"] = "remove";
    } else {
      entry["type"] = change.kind == ChangeKind::New ? "new" : "update";
      // Rows are found by id and not by position, so this does not depend on taskRows keeping the
      // order or length of its input. A change whose row is not found goes out without `data`.
      const auto row = std::ranges::find_if(
          rows, [&](const json& candidate) { return candidate.value("id", "") == change.id; });
      if (row != rows.end()) entry["data"] = *row;
    }
    items.push_back(std::move(entry));
  }
  // The total counts what matches the filter now, not the entries in this answer.
  json answer = {{"items", std::move(items)}, {"total", tasks.count(filter)}};
  addPosition(answer, *connection, tasks, services, access.tenant->id, now);
  snapshot.commit();
  return http::Reply::json(answer);
}

// The tenant limit is not checked here: it rests on the store having been constructed with the
// caller's tenant id. A store built with another id would open that tenant's tasks to every call
// below.
store::PlatformTaskRecord ownTask(store::PlatformTaskStore& tasks, const http::Request& request) {
  auto task = tasks.find(request.param("id"));
  if (!task) throw http::ApiError::notFound("任务不存在");
  return *task;
}

// GET /platform-tasks/{id}
http::Reply taskDetailCall(http::Request& request, Services& services) {
  const auto& access = auth::require(request, "account.view");
  auto connection = services.database.connect();
  store::Transaction snapshot(*connection, store::TransactionMode::Read);
  store::PlatformTaskStore tasks(*connection, access.tenant->id);
  const auto task = ownTask(tasks, request);
  auto answer = taskDetail(tasks, task, game_accounts::visibilityOf(access));
  snapshot.commit();
  return http::Reply::json(answer);
}

// The items an item action names: {accountIds, taskId} within the task; none for a whole-task
// action (an empty body).
struct Selection {
  bool whole = true;
  std::vector<store::PlatformTaskItemRecord> items;
};

// An item together with what the action rules ask about it: its status as an enum, and whether its
// store's part of the task is waiting for a login, which matters for manual completion.
struct ItemState {
  store::PlatformTaskItemRecord item;
  Status status;
  bool storeWaitsForLogin;
};

std::vector<ItemState> taskItems(store::PlatformTaskStore& tasks,
                                 const store::PlatformTaskRecord& task) {
  // Keyed by store task id. The lookup below uses operator[], so an item whose store task is not
  // listed counts as not waiting.
  std::map<std::string, bool> waiting;
  for (const auto& part : tasks.storeTasks({task.id})) waiting[part.id] = part.waitingLogin;
  std::vector<ItemState> items;
  for (auto& view : tasks.items({task.id})) {
    // A status word that statusOf does not know is treated as Failed, which leaves the item open
    // to a retry but not to a cancel.
    const auto status = statusOf(view.item.status).value_or(Status::Failed);
    const bool storeWaits = waiting[view.item.storeTaskId];
    // The status and the waiting flag are taken out first, because the record they are read from
    // is moved away here.
    items.push_back({std::move(view.item), status, storeWaits});
  }
  return items;
}

// The items of `{accountIds, taskId}`; 404 when none of them is in the task.
std::vector<ItemState> selectedItems(const http::JsonBody& body, std::vector<ItemState> items) {
  const auto accountIds = body.texts("accountIds").value_or(std::vector<std::string>{});
  const auto storeTaskId = body.text("taskId").value_or("");
  // accountIds is required even when taskId is given. The limit looks at the raw list, so 501
  // entries are refused even if they repeat one account.
  if (accountIds.empty() || accountIds.size() > kMostItemsPerAction) {
    throw http::ApiError::validation("请选择要处理的明细");
  }
  const std::set<std::string> wanted(accountIds.begin(), accountIds.end());
  std::vector<ItemState> selected;
  for (auto& entry : items) {
    // An account may have items under several store tasks. With taskId only the item of that store
    // task is taken, without it all of them are. Ids that are not in the task are passed over as
    // long as something matches.
    if (wanted.contains(entry.item.accountId) &&
        (storeTaskId.empty() || entry.item.storeTaskId == storeTaskId)) {
      selected.push_back(std::move(entry));
    }
  }
  if (selected.empty()) throw http::ApiError::notFound("任务明细不存在");
  return selected;
}

// Either key makes this an item action. A body with taskId alone therefore reaches selectedItems
// and is refused for its missing accountIds, instead of acting on the whole task.
bool itemAction(const http::JsonBody& body) { return body.has("accountIds") || body.has("taskId"); }

// Changes the record in memory; the caller still has to pass it to updateItem.
void setStatus(store::PlatformTaskItemRecord& item, Status status, TimePoint now) {
  item.status = std::string(text(status));
  item.updatedAt = formatUtc(now);
}

// What a steering call works on: the caller's task, read in the call's writing transaction, with
// the type's steering permission checked.
struct SteeredTask {
  SteeredTask(http::Request& request, Services& services)
      : access(auth::require(request, "account.view")),
        now(services.clock()),
        connection(services.database.connect()),
        transaction(*connection),
        tasks(*connection, access.tenant->id),
        task(ownTask(tasks, request)),
        type(taskTypeOf(task.type).value_or(TaskType::List)) {
    // This check cannot come earlier, since the permission depends on the type of the task just
    // read. A missing task is therefore answered with 404 first. An unknown type word was read as
    // List and needs that type's permission.
    auth::require(request, auth::PermissionKey::fromText(steeringPermission(type)));
  }

  // Settles the task after its items changed and answers its detail.
  http::Reply answer() {
    // The detail is built after settling, so it reflects the changed items. The commit comes last:
    // if settling or building the answer throws, the changes are not committed.
    settleTask(tasks, task, now);
    auto detail = taskDetail(tasks, task, game_accounts::visibilityOf(access));
    transaction.commit();
    return http::Reply::json(detail);
  }

  // Members are initialised in this order, and each step needs the earlier ones: the transaction
  // needs the connection, the store needs the connection and the tenant, and the task must be read
  // inside the transaction. Reordering them breaks the constructor.
  const auth::Access& access;
  TimePoint now;
  store::ConnectionLease connection;
  store::Transaction transaction;
  store::PlatformTaskStore tasks;
  store::PlatformTaskRecord task;
  TaskType type;
};

enum class Action { Retry, Cancel };

// POST /platform-tasks/{id}/actions/{retry|cancel}
http::Reply steerTask(http::Request& request, Services& services, Action action) {
  // Retry and cancel share one course: choose the items, refuse the call if the rules forbid it,
  // change and store each item, then settle the task.
  const http::JsonBody body(request.json());
  SteeredTask steered(request, services);
  // These names are bound to the members of `steered`, so what is written to `task` below is what
  // answer() settles.
  auto& [access, now, connection, transaction, tasks, task, type] = steered;
  const auto taskStatusNow = statusOf(task.status).value_or(Status::Failed);
  auto items = taskItems(tasks, task);
  std::vector<Status> statuses;
  statuses.reserve(items.size());
  for (const auto& entry : items) statuses.push_back(entry.status);

  std::vector<ItemState> chosen;
  const bool retry = action == Action::Retry;
  // For named items the check is all or nothing: one item that does not allow the action refuses
  // the call before any item is written.
  if (itemAction(body)) {
    chosen = selectedItems(body, std::move(items));
    for (const auto& entry : chosen) {
      if (retry ? !canRetryItem(entry.status) : !canCancelItem(entry.status)) {
        throw http::ApiError::conflict(retry ? "该明细当前不能重试" : "该明细当前不能取消");
      }
    }
  } else {
    if (retry ? !canRetryTask(type, taskStatusNow, statuses)
              : !canCancelTask(type, taskStatusNow, statuses)) {
      throw http::ApiError::conflict(retry ? "该任务当前不能重试" : "该任务当前不能取消");
    }
    // A whole-task action takes the items that allow it and leaves the others alone. Retrying a
    // task with a succeeded, a failed and a manual item queues the last two.
    for (auto& entry : items) {
      if (retry ? canRetryItem(entry.status) : canCancelItem(entry.status)) {
        chosen.push_back(std::move(entry));
      }
    }
    // Such a task can be without items, and then taskStatus has nothing to derive a status from,
    // so it is set on the record directly.
    if (type == TaskType::SyncAccounts) {
      // A store's goods read stops after its batch, or starts over.
      task.status = std::string(text(retry ? Status::Queued : Status::Canceled));
    }
    if (retry) task.error.clear();
  }
  for (auto& entry : chosen) {
    auto& item = entry.item;
    if (retry) {
      // A retry starts afresh: the attempt count returns to zero, the old message and login mark
      // go, and the item is due at once.
      setStatus(item, Status::Queued, now);
      item.attempts = 0;
      item.message.clear();
      item.pendingAuth = false;
      item.dueAt = formatUtc(now);
    } else {
      setStatus(item, Status::Canceled, now);
      // A canceled item keeps no due time, so nothing about it still looks scheduled.
      item.dueAt.reset();
      item.pendingAuth = false;
      // The hook is optional. It receives this call's connection, so what it writes through that
      // belongs to the same transaction as the item. It runs before updateItem here, while
      // completeTask calls its hook after the write.
      if (services.taskRunners.itemCancelled)
        services.taskRunners.itemCancelled(*connection, item, type);
    }
    tasks.updateItem(item);
  }
  return steered.answer();
}

http::Reply retryTask(http::Request& request, Services& services) {
  return steerTask(request, services, Action::Retry);
}

http::Reply cancelTask(http::Request& request, Services& services) {
  return steerTask(request, services, Action::Cancel);
}

// An absent field and an empty one are treated alike. The message for a missing value speaks of
// the product number, so it fits externalId and would mislead for another required field.
std::optional<std::string> externalText(const http::JsonBody& body, std::string_view name,
                                        bool required) {
  auto value = body.text(name).value_or("");
  if (value.empty()) {
    if (required) throw http::ApiError::validation("请填写平台商品编号");
    return std::nullopt;
  }
  if (characterCount(value) > kLongestExternalId) {
    throw http::ApiError::validation("最多 100 个字符");
  }
  return value;
}

// POST /platform-tasks/{id}/actions/complete {accountIds, taskId, externalId, externalCode}
http::Reply completeTask(http::Request& request, Services& services) {
  const http::JsonBody body(request.json());
  SteeredTask steered(request, services);
  auto& [access, now, connection, transaction, tasks, task, type] = steered;
  // Comes on top of the steering permission that SteeredTask has already checked.
  auth::require(request, auth::PermissionKey::fromText(kCompletePermission));
  const auto externalId = externalText(body, "externalId", true);
  const auto externalCode = externalText(body, "externalCode", false);
  auto chosen = selectedItems(body, taskItems(tasks, task));
  // Items are checked and written in one pass. If a later item is refused, earlier ones have
  // already been updated, and it is the missing commit that keeps those updates from taking
  // effect.
  for (auto& entry : chosen) {
    if (!canCompleteItem(type, entry.status, entry.storeWaitsForLogin)) {
      throw http::ApiError::conflict("该明细当前不能手动完成");
    }
    auto& item = entry.item;
    setStatus(item, Status::Succeeded, now);
    // The one id and code given in the call go to every chosen item.
    item.externalId = externalId;
    item.externalCode = externalCode;
    item.message = "已在平台侧完成上架";
    item.dueAt.reset();
    item.pendingAuth = false;
    tasks.updateItem(item);
    if (services.taskRunners.itemCompleted)
      services.taskRunners.itemCompleted(*connection, item, type);
  }
  return steered.answer();
}

}  // namespace

void registerTaskRoutes(http::Router& router, Services& services) {
  router.get("/api/v1/platform-tasks", withServices(services, listTasks));
  // The path `changes` also fits the `{id}` pattern below; the literal route is registered ahead
  // of it.
  router.get("/api/v1/platform-tasks/changes", withServices(services, taskChanges));
  router.get("/api/v1/platform-tasks/{id}", withServices(services, taskDetailCall));
  router.post("/api/v1/platform-tasks/{id}/actions/retry", withServices(services, retryTask));
  router.post("/api/v1/platform-tasks/{id}/actions/cancel", withServices(services, cancelTask));
  router.post("/api/v1/platform-tasks/{id}/actions/complete", withServices(services, completeTask));
}

void registerTaskJobs(jobs::JobHost& host, Services& services) {
  // One instance runs the queue at a time; it looks for due items every second.
  auto dispatcher = std::make_shared<TaskDispatcher>(services.database, services.log,
                                                     services.clock, services.taskRunners);
  // The job holds the dispatcher through a shared pointer, which keeps it alive after this
  // function returns and lets all runs use the same one. The stop signal is handed on so that a
  // run can end early when the host shuts down.
  host.every("platform-tasks.dispatch", std::chrono::seconds(1),
             [dispatcher](const jobs::JobRun& run) { dispatcher->runDue(run.stopping); });
}

}  // namespace lx::platform_tasks
