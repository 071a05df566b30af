/*
 * Stores platform tasks in three tables (task, part per store, item) beside a sequence row per
 * tenant that supplies change positions and task numbers. PlatformTaskStore ties its statements to
 * one tenant, and its filtered reads share filterConditions, so lists and counts agree on what
 * matches. PlatformTaskQueue works across tenants: it reads the items whose time has come and
 * keeps the last start per store. No method here opens a transaction, so a caller that needs
 * several writes to stand or fall together holds one around them.
 */
#include "store/platform_task_store.h"

#include "store/list_sql.h"
#include "store/sql_text.h"

namespace lx::store {

namespace {

// readTask reads these columns by position, so a column added or moved here needs the same change
// there. Unlike kItemColumns this text includes SELECT, since nothing is appended to the task
// columns.
constexpr std::string_view kTaskColumns =
    "SELECT t.id, t.tenant_id, t.code, t.type, t.status, t.version, t.created_cursor,"
    " t.changed_cursor, t.scheduled_at, t.reissued_by, t.reissued_at, t.created_by, t.created_at,"
    " t.finished_at, t.error, t.summary, t.progress, t.unmatched";
constexpr std::string_view kTaskFrom = "FROM platform_tasks t";

PlatformTaskRecord readTask(const Row& row) {
  PlatformTaskRecord task;
  int column = 0;
  // Hands out the next column index. Each assignment below is a statement of its own, so the
  // indexes are taken in the order written; as arguments of one function call their order would be
  // unspecified.
  const auto next = [&] { return column++; };
  task.id = row.text(next());
  task.tenantId = row.text(next());
  task.code = row.text(next());
  task.type = row.text(next());
  task.status = row.text(next());
  task.version = row.integer(next());
  task.createdCursor = row.integer(next());
  task.changedCursor = row.integer(next());
  task.scheduledAt = row.optionalText(next());
  task.reissuedBy = row.optionalText(next());
  task.reissuedAt = row.optionalText(next());
  task.createdBy = row.text(next());
  task.createdAt = row.text(next());
  task.finishedAt = row.optionalText(next());
  task.error = row.text(next());
  task.summary = row.optionalText(next());
  task.progress = row.optionalText(next());
  task.unmatched = row.optionalText(next());
  return task;
}

// Only the column list, so that queries can append joined columns after it. Each query using it
// must give platform_task_items the alias i, and readItem must follow the same order.
constexpr std::string_view kItemColumns =
    "i.id, i.task_id, i.store_task_id, i.tenant_id, i.account_id, i.listing_id, i.status,"
    " i.message, i.reason, i.relist, i.external_id, i.external_code, i.failures, i.attempts,"
    " i.due_at, i.pending_auth, i.work, i.reissued_by, i.position, i.updated_at";

// Reads one item starting at `column` and leaves `column` just past it. Starting from 0 it ends at
// 20, which is where items() and due() go on with their joined columns.
PlatformTaskItemRecord readItem(const Row& row, int& column) {
  const auto next = [&] { return column++; };
  PlatformTaskItemRecord item;
  item.id = row.text(next());
  item.taskId = row.text(next());
  item.storeTaskId = row.text(next());
  item.tenantId = row.text(next());
  item.accountId = row.text(next());
  item.listingId = row.optionalText(next());
  item.status = row.text(next());
  item.message = row.text(next());
  item.reason = row.optionalText(next());
  // The index is kept in a variable because it is used twice. A NULL leaves relist empty, which
  // stays distinct from a stored false.
  const int relist = next();
  if (!row.isNull(relist)) item.relist = row.boolean(relist);
  item.externalId = row.optionalText(next());
  item.externalCode = row.optionalText(next());
  item.failures = row.text(next());
  item.attempts = row.integer(next());
  item.dueAt = row.optionalText(next());
  item.pendingAuth = row.boolean(next());
  item.work = row.text(next());
  item.reissuedBy = row.optionalText(next());
  item.position = row.integer(next());
  item.updatedAt = row.text(next());
  return item;
}

// Builds the conditions shared by the filtered reads. The tenant goes in first and
// unconditionally, so an empty filter still covers just this tenant's tasks.
Conditions filterConditions(const std::string& tenantId, const PlatformTaskFilter& filter) {
  Conditions conditions;
  conditions.equals("t.tenant_id", tenantId);
  if (filter.type) conditions.equals("t.type", *filter.type);
  if (filter.status) conditions.equals("t.status", *filter.status);
  if (!filter.statuses.empty()) conditions.in("t.status", filter.statuses);
  if (filter.platformCode) {
    // EXISTS instead of a join keeps a task to one row even when it has two stores on the same
    // platform; a join would repeat it in pages and totals.
    conditions.add(
        "EXISTS (SELECT 1 FROM platform_task_stores s WHERE s.task_id = t.id"
        " AND s.channel_code = ?)",
        {*filter.platformCode});
  }
  if (filter.scheduledAfter) {
    // A task with no scheduled_at is left out, since comparing NULL is never true. A start exactly
    // at the given time is left out too.
    conditions.add("t.status = '排队' AND t.scheduled_at > ?", {*filter.scheduledAfter});
  }
  if (!filter.keyword.empty()) {
    // The keyword matches anywhere in a code or number, but a task id must equal it whole. The
    // five values follow the placeholders: task code, task id, account number, external id,
    // external code. The LEFT JOIN lets an item whose account row is gone still match by its
    // external id or code.
    const std::string pattern = likeContains(filter.keyword);
    const std::string like = std::string(" LIKE ? ") + std::string(kLikeEscapeClause);
    conditions.add("(t.code" + like +
                       " OR t.id = ? OR EXISTS (SELECT 1 FROM platform_task_items k" +
                       " LEFT JOIN game_accounts a ON a.id = k.account_id" +
                       " WHERE k.task_id = t.id AND (a.number" + like + " OR k.external_id" + like +
                       " OR k.external_code" + like + ")))",
                   {pattern, filter.keyword, pattern, pattern, pattern});
  }
  return conditions;
}

std::vector<PlatformTaskRecord> readTasks(Statement statement) {
  std::vector<PlatformTaskRecord> tasks;
  while (statement.next()) tasks.push_back(readTask(statement.row()));
  return tasks;
}

}  // namespace

// The first call for a tenant creates its row at 1, and later calls add one, so 7 becomes 8. The
// value is read back by a second statement, so the caller needs a transaction around both to be
// sure of getting its own position. nextNumber shares the row: whichever runs first creates it and
// leaves the other counter at its column default.
std::int64_t PlatformTaskStore::nextCursor() {
  connection_.execute(
      "INSERT INTO platform_task_sequences (tenant_id, change_cursor) VALUES (?, 1)"
      " ON CONFLICT (tenant_id) DO UPDATE"
      " SET change_cursor = platform_task_sequences.change_cursor + 1",
      tenantId_);
  return cursor();
}

std::int64_t PlatformTaskStore::cursor() {
  auto query =
      connection_.prepare("SELECT change_cursor FROM platform_task_sequences WHERE tenant_id = ?");
  query.bind(tenantId_);
  // A tenant without a sequence row is at 0, below the first position handed out, so createdAfter
  // with 0 takes in tasks from position 1 on.
  return query.next() ? query.row().integer(0) : 0;
}

std::int64_t PlatformTaskStore::nextNumber() {
  connection_.execute(
      "INSERT INTO platform_task_sequences (tenant_id, last_number) VALUES (?, 1)"
      " ON CONFLICT (tenant_id) DO UPDATE"
      " SET last_number = platform_task_sequences.last_number + 1",
      tenantId_);
  auto query =
      connection_.prepare("SELECT last_number FROM platform_task_sequences WHERE tenant_id = ?");
  query.bind(tenantId_);
  // The result needs no check: the upsert just above has made sure that the row exists.
  query.next();
  return query.row().integer(0);
}

// Writes the task first, then its store parts, then the items that point to both. The task id and
// tenant come from `task.id` and this store, not from the fields of the same name in the parts and
// items. Each item's storeTaskId must be the id of one of the parts, or the inner joins in
// storeItems and due would pass over the item.
void PlatformTaskStore::insert(const PlatformTaskRecord& task,
                               const std::vector<PlatformStoreTaskRecord>& stores,
                               const std::vector<PlatformTaskItemRecord>& items) {
  connection_.execute(
      "INSERT INTO platform_tasks (id, tenant_id, code, type, status, version, created_cursor,"
      " changed_cursor, scheduled_at, reissued_by, reissued_at, created_by, created_at,"
      " finished_at, error, summary, progress, unmatched)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      task.id, tenantId_, task.code, task.type, task.status, task.version, task.createdCursor,
      task.changedCursor, task.scheduledAt, task.reissuedBy, task.reissuedAt, task.createdBy,
      task.createdAt, task.finishedAt, task.error, task.summary, task.progress, task.unmatched);
  for (const auto& part : stores) {
    connection_.execute(
        "INSERT INTO platform_task_stores (id, task_id, channel_id, channel_code, channel_name,"
        " status, waiting_login, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        part.id, task.id, part.channelId, part.channelCode, part.channelName, part.status,
        part.waitingLogin, part.position);
  }
  for (const auto& item : items) {
    connection_.execute(
        "INSERT INTO platform_task_items (id, task_id, store_task_id, tenant_id, account_id,"
        " listing_id, status, message, reason, relist, external_id, external_code, failures,"
        " attempts, due_at, pending_auth, work, reissued_by, position, updated_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        item.id, task.id, item.storeTaskId, tenantId_, item.accountId, item.listingId, item.status,
        item.message, item.reason, item.relist, item.externalId, item.externalCode, item.failures,
        item.attempts, item.dueAt, item.pendingAuth, item.work, item.reissuedBy, item.position,
        item.updatedAt);
  }
}

std::optional<PlatformTaskRecord> PlatformTaskStore::find(std::string_view id) {
  auto query = connection_.prepare(std::string(kTaskColumns) + " " + std::string(kTaskFrom) +
                                   " WHERE t.id = ? AND t.tenant_id = ?");
  // A task of another tenant gives the same empty result as an unknown id.
  query.bind(id, tenantId_);
  if (!query.next()) return std::nullopt;
  return readTask(query.row());
}

std::pair<std::vector<PlatformTaskRecord>, std::int64_t> PlatformTaskStore::list(
    const PlatformTaskFilter& filter, const PageWindow& page) {
  const auto conditions = filterConditions(tenantId_, filter);
  // The id settles equal creation times, so that a task keeps its place from one page to the next.
  // The total comes from a second statement with the same conditions but without the page window.
  auto tasks = readTasks(selectRows(connection_, kTaskColumns, kTaskFrom, conditions,
                                    "ORDER BY t.created_at DESC, t.id DESC", &page));
  return {std::move(tasks), countRows(connection_, kTaskFrom, conditions)};
}

std::int64_t PlatformTaskStore::count(const PlatformTaskFilter& filter) {
  return countRows(connection_, kTaskFrom, filterConditions(tenantId_, filter));
}

std::vector<PlatformTaskRecord> PlatformTaskStore::matchingAmong(
    const PlatformTaskFilter& filter, const std::vector<std::string>& ids) {
  // No ids means no possible match, so the database is not asked.
  if (ids.empty()) return {};
  auto conditions = filterConditions(tenantId_, filter);
  conditions.in("t.id", ids);
  return readTasks(selectRows(connection_, kTaskColumns, kTaskFrom, conditions, "ORDER BY t.id"));
}

std::vector<PlatformTaskRecord> PlatformTaskStore::createdAfter(const PlatformTaskFilter& filter,
                                                                std::int64_t since,
                                                                std::int64_t limit) {
  auto conditions = filterConditions(tenantId_, filter);
  // The comparison is strict: a caller that has seen position 7 passes 7 and gets tasks from 8 on.
  // When more match than `limit`, the oldest by creation time are the ones cut off.
  conditions.add("t.created_cursor > ?", {since});
  const PageWindow page{limit, 0};
  return readTasks(selectRows(connection_, kTaskColumns, kTaskFrom, conditions,
                              "ORDER BY t.created_at DESC, t.id DESC", &page));
}

std::vector<PlatformStoreTaskRecord> PlatformTaskStore::storeTasks(
    const std::vector<std::string>& taskIds) {
  // Without this return the query would contain IN (), which PostgreSQL rejects as a syntax error.
  if (taskIds.empty()) return {};
  // The parts are inserted without a tenant column, so the tenant check goes through the task they
  // belong to.
  auto query = connection_.prepare(
      "SELECT s.id, s.task_id, s.channel_id, s.channel_code, s.channel_name, s.status,"
      " s.waiting_login, s.position FROM platform_task_stores s"
      " JOIN platform_tasks t ON t.id = s.task_id WHERE t.tenant_id = ? AND s.task_id IN (" +
      placeholders(taskIds.size()) + ") ORDER BY s.task_id, s.position, s.id");
  // Parameters count from 1: the tenant is 1 and the ids follow from 2, so three ids take 2 to 4.
  query.bindAt(1, std::string_view(tenantId_));
  for (std::size_t i = 0; i < taskIds.size(); ++i) {
    query.bindAt(static_cast<int>(i) + 2, std::string_view(taskIds[i]));
  }
  std::vector<PlatformStoreTaskRecord> stores;
  while (query.next()) {
    const auto row = query.row();
    stores.push_back({row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5),
                      row.boolean(6), row.integer(7)});
  }
  return stores;
}

std::vector<PlatformTaskItemView> PlatformTaskStore::items(
    const std::vector<std::string>& taskIds, std::optional<std::int64_t> limitPerTask) {
  if (taskIds.empty()) return {};
  // Looks up the account type's name in the game's JSON list by its code, with SQLite's JSON
  // functions when the dialect has a searchTable and PostgreSQL's otherwise. No match gives an
  // empty string. A code should occur once per game, since PostgreSQL raises an error when such a
  // subquery returns two rows.
  const std::string typeName =
      connection_.dialect().searchTable
          ? "COALESCE((SELECT json_extract(y.value, '$.name') FROM json_each(g.account_types) y"
            "  WHERE json_extract(y.value, '$.code') = a.account_type), '')"
          : "COALESCE((SELECT y.value ->> 'name' FROM jsonb_array_elements(g.account_types::jsonb) "
            "y"
            "  WHERE y.value ->> 'code' = a.account_type), '')";
  // The LEFT JOINs keep an item whose account or game row is missing, and COALESCE turns the
  // absent values into empty strings for the text reads below. The columns after the item's own
  // must stay in the order in which the view is filled.
  std::string sql =
      "SELECT " + std::string(kItemColumns) +
      ", COALESCE(a.number, ''), COALESCE(a.game_id, ''), COALESCE(g.name, ''),"
      " COALESCE(g.icon_url, ''), COALESCE(a.login_account, ''), " +
      typeName +
      ", COALESCE(a.created_by, '') FROM platform_task_items i"
      " LEFT JOIN game_accounts a ON a.id = i.account_id AND a.tenant_id = i.tenant_id"
      " LEFT JOIN games g ON g.id = a.game_id"
      " WHERE i.tenant_id = ? AND i.task_id IN (" +
      placeholders(taskIds.size()) + ")";
  // Keeps an item when fewer than the limit of its task's items come before it. With a limit of 2
  // and items (position 0, a), (1, b), (1, c), the counts are 0, 1 and 2, so c is dropped. The
  // comparison uses position and then id, the same order as the ORDER BY, so what remains is the
  // head of each task's list.
  if (limitPerTask) {
    sql +=
        " AND (SELECT COUNT(*) FROM platform_task_items e WHERE e.task_id = i.task_id"
        " AND (e.position < i.position OR (e.position = i.position AND e.id < i.id))) < ?";
  }
  sql += " ORDER BY i.task_id, i.position, i.id";
  auto query = connection_.prepare(sql);
  int index = 1;
  query.bindAt(index++, std::string_view(tenantId_));
  for (const auto& id : taskIds) query.bindAt(index++, std::string_view(id));
  // The limit's placeholder comes last in the text, so its index is the one after the ids: 5 when
  // there are three.
  if (limitPerTask) query.bindAt(index, *limitPerTask);
  std::vector<PlatformTaskItemView> views;
  while (query.next()) {
    const auto row = query.row();
    int column = 0;
    PlatformTaskItemView view;
    view.item = readItem(row, column);
    view.number = row.text(column++);
    view.gameId = row.text(column++);
    view.gameName = row.text(column++);
    view.gameIconUrl = row.text(column++);
    view.loginAccount = row.text(column++);
    view.accountTypeName = row.text(column++);
    view.accountCreatedBy = row.text(column++);
    views.push_back(std::move(view));
  }
  return views;
}

std::vector<PlatformTaskItemFigure> PlatformTaskStore::itemFigures(
    const std::vector<std::string>& taskIds) {
  if (taskIds.empty()) return {};
  // Gives one row per task, store part and status that has items; a combination without items has
  // no row, which a reader takes as zero. MIN skips NULL due times and is itself NULL when none of
  // the group's items has one.
  auto query = connection_.prepare(
      "SELECT task_id, store_task_id, status, COUNT(*), SUM(pending_auth), MIN(due_at)"
      " FROM platform_task_items WHERE tenant_id = ? AND task_id IN (" +
      placeholders(taskIds.size()) + ") GROUP BY task_id, store_task_id, status");
  int index = 1;
  query.bindAt(index++, std::string_view(tenantId_));
  for (const auto& id : taskIds) query.bindAt(index++, std::string_view(id));
  std::vector<PlatformTaskItemFigure> figures;
  while (query.next()) {
    const auto row = query.row();
    figures.push_back({row.text(0), row.text(1), row.text(2), row.integer(3), row.integer(4),
                       row.optionalText(5)});
  }
  return figures;
}

std::vector<std::pair<std::string, std::int64_t>> PlatformTaskStore::accountTotals(
    const std::vector<std::string>& taskIds) {
  if (taskIds.empty()) return {};
  // An account sent to two stores has two items but counts once. A task without items is absent
  // from the result instead of appearing with 0.
  auto query = connection_.prepare(
      "SELECT task_id, COUNT(DISTINCT account_id) FROM platform_task_items WHERE tenant_id = ?"
      " AND task_id IN (" +
      placeholders(taskIds.size()) + ") GROUP BY task_id");
  int index = 1;
  query.bindAt(index++, std::string_view(tenantId_));
  for (const auto& id : taskIds) query.bindAt(index++, std::string_view(id));
  std::vector<std::pair<std::string, std::int64_t>> totals;
  while (query.next()) totals.emplace_back(query.row().text(0), query.row().integer(1));
  return totals;
}

std::vector<std::pair<std::string, std::string>> PlatformTaskStore::itemStatuses(
    std::string_view taskId) {
  // Each pair is the store part's id and one item's status, so a caller can work out the status of
  // each part as well as that of the whole task.
  auto query = connection_.prepare(
      "SELECT store_task_id, status FROM platform_task_items WHERE task_id = ? AND tenant_id = ?"
      " ORDER BY position, id");
  query.bind(taskId, tenantId_);
  std::vector<std::pair<std::string, std::string>> statuses;
  while (query.next()) statuses.emplace_back(query.row().text(0), query.row().text(1));
  return statuses;
}

std::optional<PlatformTaskItemRecord> PlatformTaskStore::item(std::string_view id) {
  auto query =
      connection_.prepare("SELECT " + std::string(kItemColumns) +
                          " FROM platform_task_items i WHERE i.id = ? AND i.tenant_id = ?");
  query.bind(id, tenantId_);
  if (!query.next()) return std::nullopt;
  int column = 0;
  return readItem(query.row(), column);
}

std::vector<PlatformTaskItemRecord> PlatformTaskStore::storeItems(std::string_view channelId,
                                                                  std::string_view status) {
  // An item names only its part in one task, while channel_id names the store itself, so the join
  // gathers that store's items from different tasks.
  auto query = connection_.prepare(
      "SELECT " + std::string(kItemColumns) +
      " FROM platform_task_items i JOIN platform_task_stores s ON s.id = i.store_task_id"
      " WHERE s.channel_id = ? AND i.tenant_id = ? AND i.status = ? ORDER BY i.task_id,"
      " i.position");
  query.bind(channelId, tenantId_, status);
  std::vector<PlatformTaskItemRecord> items;
  while (query.next()) {
    // The index must start again at 0 for each row, because readItem moves it on.
    int column = 0;
    items.push_back(readItem(query.row(), column));
  }
  return items;
}

std::vector<PlatformTaskItemRecord> PlatformTaskStore::listingItems(std::string_view listingId,
                                                                    std::string_view status) {
  // Items without a listing are never returned, as a NULL listing_id equals nothing.
  auto query = connection_.prepare("SELECT " + std::string(kItemColumns) +
                                   " FROM platform_task_items i WHERE i.listing_id = ? AND"
                                   " i.tenant_id = ? AND i.status = ? ORDER BY i.task_id,"
                                   " i.position");
  query.bind(listingId, tenantId_, status);
  std::vector<PlatformTaskItemRecord> items;
  while (query.next()) {
    int column = 0;
    items.push_back(readItem(query.row(), column));
  }
  return items;
}

// Writes back all the changing fields, so the record should come from a fresh read; a field left
// at its default overwrites the stored value. Its task, store part, account and position stay as
// inserted. An id not found for this tenant changes nothing and gives no sign of it.
void PlatformTaskStore::updateItem(const PlatformTaskItemRecord& item) {
  connection_.execute(
      "UPDATE platform_task_items SET listing_id = ?, status = ?, message = ?, reason = ?,"
      " relist = ?, external_id = ?, external_code = ?, failures = ?, attempts = ?, due_at = ?,"
      " pending_auth = ?, work = ?, reissued_by = ?, updated_at = ?"
      " WHERE id = ? AND tenant_id = ?",
      item.listingId, item.status, item.message, item.reason, item.relist, item.externalId,
      item.externalCode, item.failures, item.attempts, item.dueAt, item.pendingAuth, item.work,
      item.reissuedBy, item.updatedAt, item.id, tenantId_);
}

// The subquery limits the change to this tenant's tasks. The task's version and change position
// are not touched; a caller that wants the change noticed also calls updateTask.
void PlatformTaskStore::updateStoreTask(std::string_view id, std::string_view status,
                                        bool waitingLogin) {
  connection_.execute(
      "UPDATE platform_task_stores SET status = ?, waiting_login = ? WHERE id = ?"
      " AND task_id IN (SELECT id FROM platform_tasks WHERE tenant_id = ?)",
      status, waitingLogin, id, tenantId_);
}

// The version is raised in the database and `task.version` is ignored: a stored 3 becomes 4, while
// the record in memory keeps its old number. The change position is written as given, so the
// caller takes it from nextCursor() and sets changedCursor beforehand.
void PlatformTaskStore::updateTask(const PlatformTaskRecord& task) {
  connection_.execute(
      "UPDATE platform_tasks SET status = ?, version = version + 1, changed_cursor = ?,"
      " scheduled_at = ?, reissued_by = ?, reissued_at = ?, finished_at = ?, error = ?,"
      " summary = ?, progress = ?, unmatched = ? WHERE id = ? AND tenant_id = ?",
      task.status, task.changedCursor, task.scheduledAt, task.reissuedBy, task.reissuedAt,
      task.finishedAt, task.error, task.summary, task.progress, task.unmatched, task.id, tenantId_);
}

// This only reads and reserves nothing: an item comes back on the next call until its status or
// due time is changed. An item with no due time is ready at once and sorts first, because COALESCE
// makes it an empty string. Due times compare as text, so they and `now` must share a format whose
// text order is time order. The limit applies after sorting, so the items waiting longest are
// served first.
std::vector<DueTaskItem> PlatformTaskQueue::due(std::string_view now, std::int64_t limit) {
  auto query = connection_.prepare(
      "SELECT " + std::string(kItemColumns) +
      ", t.type, s.channel_id, s.channel_code FROM platform_task_items i"
      " JOIN platform_tasks t ON t.id = i.task_id"
      " JOIN platform_task_stores s ON s.id = i.store_task_id"
      " WHERE i.status IN ('排队', '等待平台') AND (i.due_at IS NULL OR i.due_at <= ?)"
      " ORDER BY COALESCE(i.due_at, ''), t.created_at, i.position, i.id LIMIT ?");
  query.bind(now, limit);
  std::vector<DueTaskItem> due;
  while (query.next()) {
    const auto row = query.row();
    int column = 0;
    DueTaskItem entry;
    entry.item = readItem(row, column);
    entry.taskType = row.text(column++);
    entry.channelId = row.text(column++);
    entry.channelCode = row.text(column++);
    due.push_back(std::move(entry));
  }
  return due;
}

std::optional<std::string> PlatformTaskQueue::lastStarted(std::string_view tenantId,
                                                          std::string_view channelId) {
  auto query = connection_.prepare(
      "SELECT last_started_at FROM platform_store_operations WHERE tenant_id = ?"
      " AND channel_id = ?");
  query.bind(tenantId, channelId);
  // Nothing means that no start has been recorded for this tenant and store.
  if (!query.next()) return std::nullopt;
  return query.row().text(0);
}

void PlatformTaskQueue::markStarted(std::string_view tenantId, std::string_view channelId,
                                    std::string_view at) {
  // One row per tenant and store holds just the latest mark. `at` replaces the stored time without
  // a comparison, so an earlier time would move it back.
  connection_.execute(
      "INSERT INTO platform_store_operations (tenant_id, channel_id, last_started_at)"
      " VALUES (?, ?, ?) ON CONFLICT (tenant_id, channel_id)"
      " DO UPDATE SET last_started_at = excluded.last_started_at",
      tenantId, channelId, at);
}

}  // namespace lx::store
