/*
 * Keeps the channel accounts of one tenant, answers questions about their platform tasks, and
 * stores notifications. The class methods put the store's own tenantId_ into their SQL, so an id
 * of another tenant behaves like one that doesn't exist. List and count build their conditions
 * with the same function and bind them by position. The free functions at the end take a bare
 * connection instead: storesInStatus looks across tenants and returns the tenant with each store,
 * and notifications are grouped by workspace.
 */
#include "store/channel_account_store.h"

#include "store/sql_text.h"

namespace lx::store {

namespace {

// The order of these columns is the contract with readRecord, which reads them by index.
constexpr std::string_view kColumns =
    "SELECT id, tenant_id, channel_code, account_type, enabled, store_name, notes,"
    " external_user_id, connection_status, login_error, login_account_sealed,"
    " login_account_masked, password_sealed, session_sealed, seller_phone, contact_qq,"
    " contact_wechat, sub_account_id, distribution, checked_at, created_at, updated_at"
    " FROM channel_accounts";

// Indices 0 to 21 follow kColumns. Append new columns at the end of the SELECT, or renumber all
// that come after the new one. checked_at may be NULL and stays unset for a store never checked.
ChannelAccountRecord readRecord(const Row& row) {
  ChannelAccountRecord record;
  record.id = row.text(0);
  record.tenantId = row.text(1);
  record.channelCode = row.text(2);
  record.accountType = row.text(3);
  record.enabled = row.boolean(4);
  record.storeName = row.text(5);
  record.notes = row.text(6);
  record.externalUserId = row.text(7);
  record.connectionStatus = row.text(8);
  record.loginError = row.text(9);
  record.loginAccountSealed = row.text(10);
  record.loginAccountMasked = row.text(11);
  record.passwordSealed = row.text(12);
  record.sessionSealed = row.text(13);
  record.sellerPhone = row.text(14);
  record.contactQq = row.text(15);
  record.contactWechat = row.text(16);
  record.subAccountId = row.text(17);
  record.distribution = row.text(18);
  record.checkedAt = row.optionalText(19);
  record.createdAt = row.text(20);
  record.updatedAt = row.text(21);
  return record;
}

// The WHERE of a list: the tenant, then the filter's conditions with their values.
struct Where {
  // Question marks in the text and entries in values have to match in number and order.
  std::string sql;
  std::vector<std::string> values;
};

// The tenant condition comes first and is always there, so an empty filter still can't reach other
// tenants' stores. With a channel code and a keyword, values holds the tenant, the code and the
// pattern three times, five in all, and list then binds its limit at 6 and its offset at 7.
Where whereOf(std::string_view tenantId, const ChannelAccountFilter& filter) {
  Where where{" WHERE tenant_id = ?", {std::string(tenantId)}};
  if (!filter.channelCode.empty()) {
    where.sql += " AND channel_code = ?";
    where.values.push_back(filter.channelCode);
  }
  if (!filter.keyword.empty()) {
    const auto pattern = likeContains(filter.keyword);
    where.sql += " AND (store_name LIKE ? " + std::string(kLikeEscapeClause) + " OR notes LIKE ? " +
                 std::string(kLikeEscapeClause) + " OR external_user_id LIKE ? " +
                 std::string(kLikeEscapeClause) + ")";
    // One copy of the pattern for each of the three LIKEs above; a further searched column needs a
    // further copy.
    for (int i = 0; i < 3; ++i) where.values.push_back(pattern);
  }
  return where;
}

// Positions start at 1 and follow the order of the vector, leaving later placeholders to the
// caller.
void bindAll(Statement& statement, const std::vector<std::string>& values) {
  int index = 0;
  for (const auto& value : values) statement.bindAt(++index, std::string_view(value));
}

}  // namespace

std::vector<ChannelAccountRecord> ChannelAccountStore::list(const ChannelAccountFilter& filter) {
  const auto where = whereOf(tenantId_, filter);
  // Sorting by id after created_at keeps stores created at the same moment in a fixed order, so
  // pages neither repeat nor skip them.
  auto query = connection_.prepare(std::string(kColumns) + where.sql +
                                   " ORDER BY created_at, id LIMIT ? OFFSET ?");
  bindAll(query, where.values);
  const auto next = static_cast<int>(where.values.size());
  query.bindAt(next + 1, filter.limit);
  query.bindAt(next + 2, filter.offset);
  std::vector<ChannelAccountRecord> records;
  while (query.next()) records.push_back(readRecord(query.row()));
  return records;
}

// Gives the total for paging: same conditions as list, without its limit and offset.
std::int64_t ChannelAccountStore::count(const ChannelAccountFilter& filter) {
  const auto where = whereOf(tenantId_, filter);
  auto query = connection_.prepare("SELECT COUNT(*) FROM channel_accounts" + where.sql);
  bindAll(query, where.values);
  return query.next() ? query.row().integer(0) : 0;
}

std::optional<ChannelAccountRecord> ChannelAccountStore::find(std::string_view id) {
  auto query = connection_.prepare(std::string(kColumns) + " WHERE tenant_id = ? AND id = ?");
  query.bind(tenantId_, id);
  if (!query.next()) return std::nullopt;
  return readRecord(query.row());
}

std::vector<ChannelAccountRecord> ChannelAccountStore::byExternalUser(
    std::string_view channelCode, std::string_view externalUserId) {
  // Returns a list because one platform user may be connected as several stores of the tenant; the
  // oldest comes first.
  auto query = connection_.prepare(std::string(kColumns) +
                                   " WHERE tenant_id = ? AND channel_code = ?"
                                   " AND external_user_id = ? ORDER BY created_at, id");
  query.bind(tenantId_, channelCode, externalUserId);
  std::vector<ChannelAccountRecord> records;
  while (query.next()) records.push_back(readRecord(query.row()));
  return records;
}

// The tenant written is the store's own, and r.tenantId is ignored, so a record can't be put under
// another tenant by its contents.
void ChannelAccountStore::insert(const ChannelAccountRecord& r) {
  connection_.execute(
      "INSERT INTO channel_accounts (id, tenant_id, channel_code, account_type, enabled,"
      " store_name, notes, external_user_id, connection_status, login_error,"
      " login_account_sealed, login_account_masked, password_sealed, session_sealed,"
      " seller_phone, contact_qq, contact_wechat, sub_account_id, distribution, checked_at,"
      " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
      " ?, ?, ?)",
      r.id, tenantId_, r.channelCode, r.accountType, r.enabled, r.storeName, r.notes,
      r.externalUserId, r.connectionStatus, r.loginError, r.loginAccountSealed,
      r.loginAccountMasked, r.passwordSealed, r.sessionSealed, r.sellerPhone, r.contactQq,
      r.contactWechat, r.subAccountId, r.distribution, r.checkedAt, r.createdAt, r.updatedAt);
}

// Replaces all columns except id, tenant_id, channel_code and created_at, so start from a record
// read by find. The tenant in the WHERE makes an id of another tenant match nothing, which isn't
// reported.
void ChannelAccountStore::update(const ChannelAccountRecord& r) {
  connection_.execute(
      "UPDATE channel_accounts SET account_type = ?, enabled = ?, store_name = ?, notes = ?,"
      " external_user_id = ?, connection_status = ?, login_error = ?, login_account_sealed = ?,"
      " login_account_masked = ?, password_sealed = ?, session_sealed = ?, seller_phone = ?,"
      " contact_qq = ?, contact_wechat = ?, sub_account_id = ?, distribution = ?,"
      " checked_at = ?, updated_at = ? WHERE tenant_id = ? AND id = ?",
      r.accountType, r.enabled, r.storeName, r.notes, r.externalUserId, r.connectionStatus,
      r.loginError, r.loginAccountSealed, r.loginAccountMasked, r.passwordSealed, r.sessionSealed,
      r.sellerPhone, r.contactQq, r.contactWechat, r.subAccountId, r.distribution, r.checkedAt,
      r.updatedAt, tenantId_, r.id);
}

void ChannelAccountStore::remove(std::string_view id) {
  connection_.execute("DELETE FROM channel_accounts WHERE tenant_id = ? AND id = ?", tenantId_, id);
}

bool ChannelAccountStore::hasTasks(std::string_view id) {
  // The tenant is recorded on the task and the channel on its per-store part, hence the join.
  // Tasks of any status count, finished ones too.
  auto query = connection_.prepare(
      "SELECT 1 FROM platform_task_stores s JOIN platform_tasks t ON t.id = s.task_id"
      " WHERE t.tenant_id = ? AND s.channel_id = ? LIMIT 1");
  query.bind(tenantId_, id);
  return query.next();
}

std::map<std::string, std::string> ChannelAccountStore::runningParts(std::string_view taskType) {
  // Looks at the parts that are queued ('排队') or being carried out ('执行中'). A store may have
  // several, and as rows come oldest task first and each overwrites the map entry, the newest
  // task's status stays: an older '执行中' followed by a newer '排队' gives '排队'. Stores without such a
  // part are absent.
  auto query = connection_.prepare(
      "SELECT s.channel_id, s.status FROM platform_task_stores s JOIN platform_tasks t"
      " ON t.id = s.task_id WHERE t.tenant_id = ? AND t.type = ?"
      " AND s.status IN ('排队', '执行中') ORDER BY t.created_at");
  query.bind(tenantId_, taskType);
  std::map<std::string, std::string> parts;
  while (query.next()) parts[query.row().text(0)] = query.row().text(1);
  return parts;
}

std::vector<StoreRef> storesInStatus(Connection& connection, std::string_view status,
                                     std::optional<std::string_view> checkedBefore,
                                     std::int64_t limit) {
  // Both the store and its platform have to be enabled, and a store whose channel code has no row
  // in platforms is dropped by the join.
  std::string sql =
      "SELECT c.tenant_id, c.id FROM channel_accounts c JOIN platforms p"
      " ON p.code = c.channel_code WHERE c.connection_status = ? AND c.enabled = 1"
      " AND p.enabled = 1";
  // A store never checked has NULL, for which the comparison alone would not be true, so it is let
  // in explicitly. The bound has to be in the text format checked_at is stored in.
  if (checkedBefore) sql += " AND (c.checked_at IS NULL OR c.checked_at < ?)";
  // Sorting by the time of the last check lets a small limit take the stores that have waited
  // longest among those already checked.
  sql += " ORDER BY c.checked_at, c.id LIMIT ?";
  auto query = connection.prepare(sql);
  query.bindAt(1, status);
  // The limit's position depends on the optional condition: 2 without a time, or 3 when the time
  // takes 2.
  int next = 2;
  if (checkedBefore) query.bindAt(next++, *checkedBefore);
  query.bindAt(next, limit);
  std::vector<StoreRef> stores;
  while (query.next()) stores.push_back({query.row().text(0), query.row().text(1)});
  return stores;
}

void insertNotification(Connection& connection, const NotificationRecord& n) {
  connection.execute(
      "INSERT INTO notifications (id, workspace, user_id, kind, title, body, subject_id,"
      " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      n.id, n.workspace, n.userId, n.kind, n.title, n.body, n.subjectId, n.createdAt);
}

std::vector<NotificationRecord> listNotifications(Connection& connection,
                                                  std::string_view workspace) {
  // Newest first, with the id deciding between equal times. There is no limit, so the whole
  // workspace is loaded.
  auto query = connection.prepare(
      "SELECT id, workspace, user_id, kind, title, body, subject_id, created_at"
      " FROM notifications WHERE workspace = ? ORDER BY created_at DESC, id DESC");
  query.bind(workspace);
  std::vector<NotificationRecord> notifications;
  while (query.next()) {
    const auto row = query.row();
    // Filled by position, so the SELECT above has to follow the field order of NotificationRecord.
    notifications.push_back({row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                             row.text(5), row.text(6), row.text(7)});
  }
  return notifications;
}

}  // namespace lx::store
