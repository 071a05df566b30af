/*
 * Creates platform tasks, derives their status from their items, cancels queued items and prepares
 * failures for storage. createTask writes a task with its store parts and items, all queued; from
 * then on the items carry the state, and settleTask recomputes the store parts and the task from
 * the stored item statuses. Items must therefore be written before settleTask is called, as
 * cancelQueued does. The functions that write take the caller's connection or store and commit
 * nothing themselves. TaskRunners answers with open gates where no gate callback is set, and the
 * redaction helpers replace secret values by name before storedFailure returns its record.
 */
#include "platform_tasks/task_engine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <set>

#include "common/ids.h"
#include "common/utc_time.h"

namespace lx::platform_tasks {

namespace {

using nlohmann::json;

constexpr std::string_view kHidden = "***";

std::string lower(std::string_view text) {
  std::string folded(text);
  // std::tolower is undefined for negative values, which a plain char may hold for non-ASCII
  // bytes, hence the unsigned char.
  std::ranges::transform(folded, folded.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return folded;
}

// Names whose values are secrets wherever they appear: headers, fields, query parameters.
bool secretName(std::string_view name) {
  // The parts must be lower case, because the name is folded before the search. A part matches
  // anywhere in the name: "X-Access-Token" is hidden through "token", and so is "tokenCount".
  static constexpr std::array<std::string_view, 8> kParts = {
      "cookie", "authorization", "token", "password", "passwd", "secret", "session", "pwd"};
  const auto folded = lower(name);
  return std::ranges::any_of(
      kParts, [&](std::string_view part) { return folded.find(part) != std::string::npos; });
}

json redactedValue(const json& value) {
  if (value.is_object()) {
    json copy = json::object();
    for (const auto& [key, inner] : value.items()) {
      // A secret name hides its whole value, even an object or array; other values are searched at
      // every depth.
      copy[key] = secretName(key) ? json(kHidden) : redactedValue(inner);
    }
    return copy;
  }
  if (value.is_array()) {
    json copy = json::array();
    for (const auto& inner : value) copy.push_back(redactedValue(inner));
    return copy;
  }
  return value;
}

// "a=1&password=x" with the secret pairs' values hidden.
std::string redactedPairs(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  // The `<=` lets a trailing '&' yield one last empty pair, so "a=1&" comes back unchanged.
  while (start <= text.size()) {
    const auto end = std::min(text.find('&', start), text.size());
    const auto pair = text.substr(start, end - start);
    const auto equals = pair.find('=');
    // `start > 0` keeps a leading '&', where the first pair is empty and `out` is still empty at
    // the second.
    if (!out.empty() || start > 0) out += '&';
    // In "a=1&password=x" the second pair becomes "password=***"; a pair without '=' has no value
    // to hide and is copied.
    if (equals != std::string_view::npos && secretName(pair.substr(0, equals))) {
      out.append(pair.substr(0, equals + 1)).append(kHidden);
    } else {
      out.append(pair);
    }
    start = end + 1;
  }
  return out;
}

// A text that may be JSON or form pairs.
std::string redactedText(const std::string& text) {
  const auto parsed = json::parse(text, nullptr, false);
  // A bare number or string is valid JSON too, but has no names to go by, so only objects and
  // arrays are handled here. Their text is written anew by dump and may differ in spacing and key
  // order.
  if (!parsed.is_discarded() && (parsed.is_object() || parsed.is_array())) {
    return redactedValue(parsed).dump();
  }
  // A space, line break or brace marks the text as something other than form pairs, such as prose
  // that happens to contain '='.
  if (text.find('=') != std::string::npos && text.find_first_of(" \n{") == std::string::npos) {
    return redactedPairs(text);
  }
  return text;
}

std::string redactedUrl(const std::string& url) {
  const auto query = url.find('?');
  if (query == std::string::npos) return url;
  return url.substr(0, query + 1) + redactedPairs(std::string_view(url).substr(query + 1));
}

// Decides whether a task has a finish time. Manual is not among these, although the dispatcher
// treats it as an end state for an item.
bool finalStatus(Status status) {
  return status == Status::Succeeded || status == Status::PartlyFailed ||
         status == Status::Failed || status == Status::Canceled;
}

}  // namespace

// The pointer leads into the map: it holds while other types are added, but not after remove is
// called for this type.
const ItemRunner* TaskRunners::find(TaskType type) const {
  const auto found = runners_.find(type);
  return found == runners_.end() ? nullptr : &found->second;
}

StoreGate TaskRunners::gateOf(store::Connection& connection, const std::string& tenantId,
                              const std::string& channelId, bool& known) const {
  known = true;
  if (!storeGate) return {};
  const auto gate = storeGate(connection, tenantId, channelId);
  // For a store that is gone the returned gate is the default one, which says signed in, so
  // callers must look at `known` first.
  known = gate.has_value();
  return gate.value_or(StoreGate{});
}

AgentGate TaskRunners::agentOf(store::Connection& connection, const std::string& tenantId) const {
  return agentGate ? agentGate(connection, tenantId) : AgentGate{};
}

json redacted(const json& request) {
  if (!request.is_object()) return redactedValue(request);
  json copy = json::object();
  for (const auto& [key, value] : request.items()) {
    // Headers, URL and body each need their own treatment, because secrets in the last two sit
    // inside a string and not under a JSON key. When one of them has another type than expected,
    // the last branch handles it like any other field.
    if (key == "headers" && value.is_object()) {
      json headers = json::object();
      for (const auto& [name, header] : value.items()) {
        headers[name] = secretName(name) ? json(kHidden) : header;
      }
      copy[key] = std::move(headers);
    } else if (key == "url" && value.is_string()) {
      copy[key] = redactedUrl(value.get<std::string>());
    } else if (key == "body" && value.is_string()) {
      copy[key] = redactedText(value.get<std::string>());
    } else {
      copy[key] = secretName(key) ? json(kHidden) : redactedValue(value);
    }
  }
  return copy;
}

json storedFailure(const Failure& failure, std::int64_t attempt, TimePoint at) {
  json stored = {{"attempt", attempt},
                 {"step", failure.step},
                 {"at", formatUtc(at)},
                 {"message", failure.message},
                 {"request", redacted(failure.request)},
                 {"response", redactedText(failure.response)}};
  // The key is left out when there was no HTTP status, so readers must allow for its absence.
  if (failure.httpStatus) stored["httpStatus"] = *failure.httpStatus;
  return stored;
}

std::chrono::seconds retryWait(std::int64_t attempt) {
  // 10 s after the first failure, 30 s after the second.
  return attempt <= 1 ? std::chrono::seconds(10) : std::chrono::seconds(30);
}

store::PlatformTaskRecord createTask(store::Connection& connection, const std::string& tenantId,
                                     const NewTask& task, TimePoint now) {
  store::PlatformTaskStore tasks(connection, tenantId);
  const auto number = tasks.nextNumber();
  const auto cursor = tasks.nextCursor();
  store::PlatformTaskRecord record;
  record.id = newId(now);
  record.tenantId = tenantId;
  std::array<char, 24> code{};
  // Six digits are the least width: 42 gives "T000042", and 1234567 is printed in full. The buffer
  // holds any 64-bit number with its letter and the terminating zero.
  std::snprintf(code.data(), code.size(), "T%06lld", static_cast<long long>(number));
  record.code = code.data();
  record.type = std::string(text(task.type));
  record.status = std::string(text(Status::Queued));
  // Both positions start equal; settleTask later moves only changedCursor.
  record.createdCursor = record.changedCursor = cursor;
  if (task.scheduledAt) record.scheduledAt = formatUtc(*task.scheduledAt);
  record.createdBy = task.createdBy;
  record.createdAt = formatUtc(now);

  std::vector<store::PlatformStoreTaskRecord> stores;
  std::vector<store::PlatformTaskItemRecord> items;
  std::int64_t position = 0;
  for (const auto& part : task.stores) {
    store::PlatformStoreTaskRecord storeTask;
    storeTask.id = newId(now);
    storeTask.taskId = record.id;
    storeTask.channelId = part.channelId;
    storeTask.channelCode = part.channelCode;
    storeTask.channelName = part.channelName;
    storeTask.status = record.status;
    storeTask.position = static_cast<std::int64_t>(stores.size());
    TimePoint due = now + part.delay;
    // The later of the two times wins and they are not added. At 12:00 with a delay of 10 minutes,
    // a schedule of 12:05 gives 12:10 and one of 13:00 gives 13:00.
    if (task.scheduledAt) due = std::max(due, *task.scheduledAt);
    for (const auto& entry : part.items) {
      store::PlatformTaskItemRecord item;
      item.id = newId(now);
      item.taskId = record.id;
      item.storeTaskId = storeTask.id;
      item.tenantId = tenantId;
      item.accountId = entry.accountId;
      item.listingId = entry.listingId;
      item.status = record.status;
      item.reason = entry.reason;
      item.relist = entry.relist;
      item.dueAt = formatUtc(due);
      item.work = entry.work.dump();
      // Counts on across the stores: with 2 items in the first store and 3 in the second, the
      // second store's items get 2, 3 and 4.
      item.position = position++;
      item.updatedAt = record.createdAt;
      items.push_back(std::move(item));
    }
    stores.push_back(std::move(storeTask));
  }
  tasks.insert(record, stores, items);
  return record;
}

void settleTask(store::PlatformTaskStore& tasks, store::PlatformTaskRecord& task, TimePoint now,
                const std::map<std::string, bool>& waitingLogin) {
  std::map<std::string, std::vector<Status>> byStore;
  std::vector<Status> all;
  for (const auto& [storeTaskId, word] : tasks.itemStatuses(task.id)) {
    // A status word that cannot be read counts as Failed.
    const auto status = statusOf(word).value_or(Status::Failed);
    byStore[storeTaskId].push_back(status);
    all.push_back(status);
  }
  for (const auto& part : tasks.storeTasks({task.id})) {
    const auto status = taskStatus(byStore[part.id]);
    const auto flag = waitingLogin.find(part.id);
    // A store not named in `waitingLogin` keeps its stored flag, so callers pass only the stores
    // they mean to change.
    const bool waiting = flag == waitingLogin.end() ? part.waitingLogin : flag->second;
    const std::string word = status ? std::string(text(*status)) : part.status;
    if (word != part.status || waiting != part.waitingLogin) {
      tasks.updateStoreTask(part.id, word, waiting);
    }
  }
  if (const auto status = taskStatus(all)) task.status = std::string(text(*status));
  const auto status = statusOf(task.status);
  if (status && finalStatus(*status)) {
    // The first finish time stays when a finished task is settled again; it is cleared below once
    // the status is no longer final, for example after a retry.
    if (!task.finishedAt) task.finishedAt = formatUtc(now);
  } else {
    task.finishedAt.reset();
  }
  // Taken even when the status stayed the same, because an item's message or attempts may have
  // changed.
  task.changedCursor = tasks.nextCursor();
  tasks.updateTask(task);
  // updateTask gets the record with its previous version; only afterwards does the caller's copy
  // move on.
  ++task.version;
}

namespace {

// Ends the queued items as cancelled with `message`, and settles their tasks.
std::int64_t cancelQueued(store::Connection& connection, store::PlatformTaskStore& tasks,
                          std::vector<store::PlatformTaskItemRecord> items,
                          const std::string& message, const TaskRunners& runners, TimePoint now) {
  // Collects each task once, so five items from two tasks lead to two settlements, made after all
  // the items are written.
  std::set<std::string> touched;
  std::int64_t cancelled = 0;
  for (auto& item : items) {
    item.status = std::string(text(Status::Canceled));
    item.message = message;
    item.dueAt.reset();
    item.pendingAuth = false;
    item.updatedAt = formatUtc(now);
    tasks.updateItem(item);
    auto task = tasks.find(item.taskId);
    if (task && runners.itemCancelled) {
      // The item is already stored as cancelled when the callback sees it, while its task is not
      // yet settled.
      runners.itemCancelled(connection, item, taskTypeOf(task->type).value_or(TaskType::List));
    }
    touched.insert(item.taskId);
    ++cancelled;
  }
  for (const auto& taskId : touched) {
    if (auto task = tasks.find(taskId)) settleTask(tasks, *task, now);
  }
  return cancelled;
}

}  // namespace

std::int64_t cancelStoreItems(store::Connection& connection, const std::string& tenantId,
                              const std::string& channelId, const std::string& message,
                              const TaskRunners& runners, TimePoint now) {
  store::PlatformTaskStore tasks(connection, tenantId);
  // Only queued items are chosen; those running or waiting for the platform are left as they are.
  return cancelQueued(connection, tasks, tasks.storeItems(channelId, text(Status::Queued)), message,
                      runners, now);
}

std::int64_t cancelListingItems(store::Connection& connection, const std::string& tenantId,
                                const std::string& listingId, const std::string& message,
                                const TaskRunners& runners, TimePoint now) {
  store::PlatformTaskStore tasks(connection, tenantId);
  // Picks by listing instead of store, so one call may touch tasks of several stores; here too
  // only queued items end.
  return cancelQueued(connection, tasks, tasks.listingItems(listingId, text(Status::Queued)),
                      message, runners, now);
}

}  // namespace lx::platform_tasks
