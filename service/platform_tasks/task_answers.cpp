/*
 * Builds the JSON for platform tasks, as list rows and as a single detail. Both go through
 * readParts, which fetches store tasks, item figures, account totals and items for all the given
 * task ids and groups them by task, and then taskJson, which assembles one task from those groups
 * without further reads. The counts come from the figures and not from the items, so they stay
 * complete when a row carries only some of its items. The detail adds the games and, for account
 * syncs, the progress. Login names pass through the caller's visibility on both ways.
 */
#include "platform_tasks/task_answers.h"

#include <map>
#include <set>

#include "platform_tasks/task_rules.h"

namespace lx::platform_tasks {

namespace {

using nlohmann::json;

// Items a list row carries (the row's title and hover card use them).
constexpr std::int64_t kRowItems = 20;

// Text that does not parse gives the fallback instead of throwing, so one damaged column does not
// fail the whole answer. A stored "null" is valid JSON and comes back as null, not as the
// fallback.
json parsedOr(const std::optional<std::string>& text, json fallback) {
  if (!text) return fallback;
  auto value = json::parse(*text, nullptr, false);
  return value.is_discarded() ? fallback : value;
}

// Keeps "not set" (null) apart from an empty string.
json optionalText(const std::optional<std::string>& text) {
  return text ? json(*text) : json(nullptr);
}

json itemJson(const store::PlatformTaskItemView& view, const std::string& channelName,
              const std::string& channelId, const game_accounts::Visibility& visibility) {
  const auto& item = view.item;
  game_accounts::GameAccount owner;
  owner.createdBy = view.accountCreatedBy;
  json answer = {
      {"id", item.id},
      {"taskId", item.storeTaskId},
      {"accountId", item.accountId},
      {"number", view.number},
      {"gameId", view.gameId},
      {"gameName", view.gameName},
      {"loginAccount",
       visibility.showsLogin(owner) ? view.loginAccount : std::string(game_accounts::kHiddenLogin)},
      {"accountTypeName", view.accountTypeName},
      {"channelId", channelId},
      {"channelName", channelName},
      {"listingId", optionalText(item.listingId)},
      {"listing", nullptr},
      {"status", item.status},
      {"message", item.message},
      {"reason", optionalText(item.reason)},
      {"relist", item.relist ? json(*item.relist) : json(nullptr)},
      {"externalId", optionalText(item.externalId)},
      {"externalCode", optionalText(item.externalCode)},
      {"failures", parsedOr(item.failures, json::array())},
      {"reissuedBy", optionalText(item.reissuedBy)},
      {"updatedAt", item.updatedAt},
  };
  // Present only when true; clients must read its absence as false.
  if (item.pendingAuth) answer["pendingAuth"] = true;
  return answer;
}

// A task without rows of a kind has no entry in that map, so every lookup has to allow for a
// missing key.
struct Parts {
  std::map<std::string, std::vector<store::PlatformStoreTaskRecord>> stores;  // by task
  std::map<std::string, std::vector<store::PlatformTaskItemFigure>> figures;  // by task
  std::map<std::string, std::int64_t> accounts;                               // by task
  std::map<std::string, std::vector<store::PlatformTaskItemView>> items;      // by task
};

// Makes four store calls however many tasks are listed, instead of four per task. `itemsPerTask`
// limits the items alone; nothing means no limit.
Parts readParts(store::PlatformTaskStore& tasks, const std::vector<std::string>& ids,
                std::optional<std::int64_t> itemsPerTask) {
  Parts parts;
  for (auto& part : tasks.storeTasks(ids)) parts.stores[part.taskId].push_back(part);
  for (auto& figure : tasks.itemFigures(ids)) parts.figures[figure.taskId].push_back(figure);
  for (const auto& [id, total] : tasks.accountTotals(ids)) parts.accounts[id] = total;
  for (auto& view : tasks.items(ids, itemsPerTask)) {
    // The move is only a cast here: the task id is read for the lookup before push_back takes the
    // view's contents.
    parts.items[view.item.taskId].push_back(std::move(view));
  }
  return parts;
}

json taskJson(const store::PlatformTaskRecord& task, const Parts& parts,
              const game_accounts::Visibility& visibility) {
  // Static, because the lookup below returns references and needs an empty list that outlives the
  // call.
  static const std::vector<store::PlatformStoreTaskRecord> kNoStores;
  static const std::vector<store::PlatformTaskItemFigure> kNoFigures;
  static const std::vector<store::PlatformTaskItemView> kNoItems;
  const auto found = [](const auto& map, const std::string& id, const auto& none) -> const auto& {
    const auto entry = map.find(id);
    return entry == map.end() ? none : entry->second;
  };
  const auto& stores = found(parts.stores, task.id, kNoStores);
  const auto& figures = found(parts.figures, task.id, kNoFigures);

  json counts = json::object();
  std::map<std::string, json> storeCounts;
  std::int64_t pendingAuth = 0;
  std::optional<std::string> nextRunAt;
  for (const auto& figure : figures) {
    // Figures come per store task and status, so the task's count is a sum: stores with 3 and 2
    // items in one status give 5 here, while `storeCounts` keeps 3 and 2.
    counts[figure.status] = counts.value(figure.status, std::int64_t{0}) + figure.items;
    auto& perStore = storeCounts[figure.storeTaskId];
    // A new map entry is JSON null, and value() throws on anything but an object.
    if (!perStore.is_object()) perStore = json::object();
    perStore[figure.status] = perStore.value(figure.status, std::int64_t{0}) + figure.items;
    pendingAuth += figure.pendingAuth;
    // Keeps the earliest due time among the items waiting for the platform. The times are compared
    // as text, which gives time order only while they share one fixed-width UTC format.
    if (figure.status == text(Status::WaitingPlatform) && figure.nextDue &&
        (!nextRunAt || *figure.nextDue < *nextRunAt)) {
      nextRunAt = figure.nextDue;
    }
  }
  json channels = json::array();
  json waitingLoginStores = json::array();
  std::map<std::string, const store::PlatformStoreTaskRecord*> storeById;
  for (const auto& part : stores) {
    // Points into `parts`, which is const here, so the pointers hold for the rest of the call.
    storeById[part.id] = &part;
    const auto perStore = storeCounts.find(part.id);
    // A store task with no figures still gets its channel, with empty counts.
    channels.push_back(
        {{"taskId", part.id},
         {"channelId", part.channelId},
         {"channelCode", part.channelCode},
         {"channelName", part.channelName},
         {"status", part.status},
         {"counts", perStore == storeCounts.end() ? json::object() : perStore->second},
         {"waitingLogin", part.waitingLogin}});
    if (part.waitingLogin) waitingLoginStores.push_back(part.channelName);
  }
  json items = json::array();
  for (const auto& view : found(parts.items, task.id, kNoItems)) {
    // An item whose store task was not read is still listed, with an empty channel name and id.
    const auto part = storeById.find(view.item.storeTaskId);
    const bool known = part != storeById.end();
    items.push_back(itemJson(view, known ? part->second->channelName : "",
                             known ? part->second->channelId : "", visibility));
  }
  const auto accounts = parts.accounts.find(task.id);
  // The single `channelName` is filled only when the task has exactly one store; with two or more
  // it is empty and `channels` has the names.
  json answer = {
      {"id", task.id},
      {"code", task.code},
      {"version", task.version},
      {"type", task.type},
      {"status", task.status},
      {"channelName", stores.size() == 1 ? json(stores.front().channelName) : json("")},
      {"channels", std::move(channels)},
      {"counts", std::move(counts)},
      {"items", std::move(items)},
      {"accountTotal", accounts == parts.accounts.end() ? 0 : accounts->second},
      {"pendingAuth", pendingAuth},
      {"waitingLoginStores", std::move(waitingLoginStores)},
      {"scheduledAt", optionalText(task.scheduledAt)},
      {"nextRunAt", optionalText(nextRunAt)},
      {"reissuedBy", optionalText(task.reissuedBy)},
      {"reissuedAt", optionalText(task.reissuedAt)},
      {"createdBy", task.createdBy},
      {"createdAt", task.createdAt},
      {"finishedAt", optionalText(task.finishedAt)},
      {"error", task.error},
  };
  // Left out when the task has no summary, unlike the optional fields above, which are sent as
  // null.
  if (task.summary) answer["summary"] = parsedOr(task.summary, json::object());
  return answer;
}

std::vector<std::string> idsOf(const std::vector<store::PlatformTaskRecord>& records) {
  std::vector<std::string> ids;
  ids.reserve(records.size());
  for (const auto& record : records) ids.push_back(record.id);
  return ids;
}

}  // namespace

json taskRows(store::PlatformTaskStore& tasks,
              const std::vector<store::PlatformTaskRecord>& records,
              const game_accounts::Visibility& visibility) {
  // One read serves all rows. A task with 50 items lists at most 20 of them here, while its counts
  // still cover the 50.
  const auto parts = readParts(tasks, idsOf(records), kRowItems);
  json rows = json::array();
  for (const auto& record : records) rows.push_back(taskJson(record, parts, visibility));
  return rows;
}

json taskDetail(store::PlatformTaskStore& tasks, const store::PlatformTaskRecord& record,
                const game_accounts::Visibility& visibility) {
  // No item limit: the games below are collected from the items, and a cut list could miss some.
  const auto parts = readParts(tasks, {record.id}, std::nullopt);
  json answer = taskJson(record, parts, visibility);
  json games = json::array();
  std::set<std::string> seen;
  if (const auto items = parts.items.find(record.id); items != parts.items.end()) {
    for (const auto& view : items->second) {
      // Keeps the first item of each game, in item order: games A, B, A give A, B with the icon
      // from the first A. Items without a game are skipped before they reach `seen`.
      if (view.gameId.empty() || !seen.insert(view.gameId).second) continue;
      games.push_back({{"id", view.gameId}, {"iconUrl", view.gameIconUrl}});
    }
  }
  answer["games"] = std::move(games);
  // Other task types do not get these two keys at all. For a sync with nothing stored yet,
  // progress is null and unmatched is an empty list.
  if (record.type == text(TaskType::SyncAccounts)) {
    answer["progress"] = parsedOr(record.progress, nullptr);
    answer["unmatched"] = parsedOr(record.unmatched, json::array());
  }
  return answer;
}

}  // namespace lx::platform_tasks
