/*
 * Works through the platform-task items that are due, one after another. runDue reads a batch in a
 * short read transaction, start re-reads each item in a write transaction of its own and applies
 * the gates, the type's runner then works with no transaction open, and finish stores the outcome
 * in another transaction. The database may change between these steps, so start and finish compare
 * the stored item with what they expect and leave it alone when it differs. A change of an item's
 * status is followed by settleTask in the same transaction, which keeps the task in step with its
 * items.
 */
#include "platform_tasks/task_dispatcher.h"

#include <set>
#include <string>

#include "common/utc_time.h"
#include "store/platform_task_store.h"

namespace lx::platform_tasks {

namespace {

using nlohmann::json;

constexpr std::int64_t kBatch = 200;
// A platform that gave no time for its next answer is asked again after this.
constexpr std::chrono::seconds kDefaultQueryWait{30};

// A runner's exception becomes a failure that is not retryable, so finish ends the item as Failed
// without another try.
ItemOutcome crashed(const std::string& what) {
  Failure failure;
  failure.step = "执行";
  failure.message = "执行出错：" + what;
  return ItemOutcome::failed(std::move(failure), false);
}

}  // namespace

std::int64_t TaskDispatcher::runDue(const std::atomic<bool>& stopping) {
  std::int64_t ran = 0;
  std::set<std::string> held;  // items left where they are in this pass (a gate held them)
  while (!stopping) {
    const auto now = clock_();
    std::vector<store::DueTaskItem> due;
    {
      auto connection = database_.connect();
      store::Transaction snapshot(*connection, store::TransactionMode::Read);
      // Held items may still be due and come back in the next query, so the limit grows with them:
      // with 5 held it is 205, which leaves room for 200 others.
      due = store::PlatformTaskQueue(*connection).due(formatUtc(now), kBatch + std::ssize(held));
      snapshot.commit();
    }
    std::int64_t ranNow = 0;
    for (const auto& entry : due) {
      if (stopping) break;
      if (held.contains(entry.item.id)) continue;
      const auto type = taskTypeOf(entry.taskType);
      const ItemRunner* runner = type ? runners_.find(*type) : nullptr;
      const auto from = statusOf(entry.item.status).value_or(Status::Queued);
      // Without a runner for the type, start is not called and nothing is written. A held item is
      // not tried again within this call of runDue, even if its gate opens meanwhile.
      if (runner == nullptr || !start(entry, now)) {
        held.insert(entry.item.id);
        continue;
      }
      ItemRun run;
      run.tenantId = entry.item.tenantId;
      run.taskId = entry.item.taskId;
      run.itemId = entry.item.id;
      run.type = *type;
      run.status = from;
      run.channelId = entry.channelId;
      run.channelCode = entry.channelCode;
      run.accountId = entry.item.accountId;
      run.listingId = entry.item.listingId;
      // This stands outside the try block, after start has committed, so a throw here would leave
      // the item marked. Parsing without exceptions hands the runner a discarded value for
      // malformed text instead.
      run.work = json::parse(entry.item.work, nullptr, false);
      run.attempt = entry.item.attempts + 1;
      run.now = now;
      run.stopping = &stopping;
      ItemOutcome outcome;
      try {
        outcome = (*runner)(run);
      } catch (const std::exception& error) {
        log_.error("platform task " + entry.item.taskId + ": item " + entry.item.id + ": " +
                   error.what());
        outcome = crashed(error.what());
      }
      // The clock is read again because the run may have taken long; waits for a retry or a new
      // query count from its end.
      finish(entry, from, outcome, clock_());
      ++ran;
      ++ranNow;
    }
    // Fewer than kBatch rows means the query was not cut off by its limit, so no further batch is
    // needed.
    if (ranNow == 0 || std::ssize(due) < kBatch) break;
  }
  return ran;
}

bool TaskDispatcher::start(const store::DueTaskItem& due, TimePoint now) {
  auto connection = database_.connect();
  store::Transaction transaction(*connection);
  store::PlatformTaskStore tasks(*connection, due.item.tenantId);
  auto item = tasks.item(due.item.id);
  // Steered meanwhile (cancelled, retried, completed): the next pass sees it as it is now.
  if (!item || item->status != due.item.status || item->dueAt != due.item.dueAt) return false;
  auto task = tasks.find(item->taskId);
  if (!task) return false;

  const auto agent = runners_.agentOf(*connection, item->tenantId);
  if (agent.required && !agent.online) return false;

  bool known = true;
  const auto gate = runners_.gateOf(*connection, item->tenantId, due.channelId, known);
  if (!known) {
    // The one refusal that ends the item: the failure is committed although start returns false,
    // so the runner is never called for it.
    item->status = std::string(text(Status::Failed));
    item->message = "店铺不存在或已删除";
    item->dueAt.reset();
    item->updatedAt = formatUtc(now);
    tasks.updateItem(*item);
    settleTask(tasks, *task, now);
    transaction.commit();
    return false;
  }
  const bool starting = item->status == text(Status::Queued);
  if (starting && !gate.signedIn) {
    bool flagged = false;
    for (const auto& part : tasks.storeTasks({task->id})) {
      if (part.id == item->storeTaskId) flagged = part.waitingLogin;
    }
    // The flag is written once. settleTask takes a new change position each time, so repeating it
    // in every pass would report a change where there is none.
    if (!flagged) {
      settleTask(tasks, *task, now, {{item->storeTaskId, true}});
      transaction.commit();
    }
    return false;
  }
  store::PlatformTaskQueue queue(*connection);
  if (starting && gate.interval.count() > 0) {
    if (const auto last = queue.lastStarted(item->tenantId, due.channelId)) {
      const auto lastAt = parseUtc(*last);
      // With an interval of 60 s and a last start at 12:00:00, an item is held at 12:00:59 and
      // passes at 12:01:00.
      if (lastAt && *lastAt + gate.interval > now) return false;
    }
  }
  if (starting) {
    item->status = std::string(text(Status::Running));
    // Stored together with the item's new status. A later item of the same store in this batch is
    // compared with the same `now`, so any interval above zero holds it.
    queue.markStarted(item->tenantId, due.channelId, formatUtc(now));
  }
  item->attempts += 1;
  item->updatedAt = formatUtc(now);
  tasks.updateItem(*item);
  if (starting) settleTask(tasks, *task, now, {{item->storeTaskId, false}});
  transaction.commit();
  return true;
}

void TaskDispatcher::finish(const store::DueTaskItem& due, Status ranFrom,
                            const ItemOutcome& outcome, TimePoint now) {
  auto connection = database_.connect();
  store::Transaction transaction(*connection);
  store::PlatformTaskStore tasks(*connection, due.item.tenantId);
  auto item = tasks.item(due.item.id);
  // start moves only queued items to Running; an item queried again keeps WaitingPlatform
  // throughout its run.
  const auto expected = ranFrom == Status::Queued ? Status::Running : Status::WaitingPlatform;
  // Cancelled while the platform was asked: what came back is no longer wanted.
  if (!item || item->status != text(expected)) return;
  auto task = tasks.find(item->taskId);
  if (!task) return;

  item->message = outcome.message;
  item->pendingAuth = outcome.pendingAuth;
  item->updatedAt = formatUtc(now);
  if (outcome.externalId) item->externalId = outcome.externalId;
  if (outcome.externalCode) item->externalCode = outcome.externalCode;
  if (outcome.failure) {
    // Failures accumulate over the attempts; stored text that is not a JSON array is replaced by a
    // new list.
    auto failures = json::parse(item->failures, nullptr, false);
    if (!failures.is_array()) failures = json::array();
    failures.push_back(storedFailure(*outcome.failure, item->attempts, now));
    item->failures = failures.dump();
  }
  switch (outcome.kind) {
    case ItemOutcome::Kind::Succeeded:
      item->status = std::string(text(Status::Succeeded));
      item->dueAt.reset();
      break;
    case ItemOutcome::Kind::WaitingPlatform:
      item->status = std::string(text(Status::WaitingPlatform));
      item->dueAt = formatUtc(outcome.nextQueryAt.value_or(now + kDefaultQueryWait));
      break;
    case ItemOutcome::Kind::NeedsPerson:
      item->status = std::string(text(Status::Manual));
      item->dueAt.reset();
      break;
    case ItemOutcome::Kind::Failed:
      // start has already counted this attempt: a retryable failure waits 10 s after attempt 1 and
      // 30 s after attempt 2, and attempt 3 ends as Failed.
      if (outcome.retryable && item->attempts < kMostAttempts) {
        // Tried again later: a start queues again, a query of the platform keeps waiting.
        item->status = std::string(text(ranFrom));
        item->dueAt = formatUtc(now + retryWait(item->attempts));
      } else {
        item->status = std::string(text(Status::Failed));
        item->dueAt.reset();
      }
      break;
  }
  tasks.updateItem(*item);
  const bool ended = item->status == text(Status::Succeeded) ||
                     item->status == text(Status::Failed) || item->status == text(Status::Manual);
  // The callback runs after the item is written and before the commit, so its writes through this
  // connection belong to the same transaction.
  if (ended && runners_.itemFinished) {
    runners_.itemFinished(*connection, *item, taskTypeOf(task->type).value_or(TaskType::List));
  }
  settleTask(tasks, *task, now);
  transaction.commit();
}

}  // namespace lx::platform_tasks
