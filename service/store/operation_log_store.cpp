/*
 * Writes operation log records and reads the latest back, filling each record by position, so the
 * SELECT's columns must keep the field order of OperationLogRecord.
 */
#include "store/operation_log_store.h"

#include "common/ids.h"

namespace lx::store {

// The record is a copy, so the new id replaces any id given without reaching the caller.
void OperationLogStore::insert(OperationLogRecord record) {
  record.id = newId();
  connection_.execute(
      "INSERT INTO operation_logs (id, created_at, source, operator_id, tenant_id, action, result)"
      " VALUES (?, ?, ?, ?, ?, ?, ?)",
      record.id, record.createdAt, record.source, record.operatorId, record.tenantId, record.action,
      record.result);
}

// Records with equal times are ordered by id, which keeps the order the same between calls.
std::vector<OperationLogRecord> OperationLogStore::latest(std::size_t limit) {
  auto query = connection_.prepare(
      "SELECT id, created_at, source, operator_id, tenant_id, action, result FROM operation_logs"
      " ORDER BY created_at DESC, id DESC LIMIT ?");
  query.bind(static_cast<std::int64_t>(limit));
  std::vector<OperationLogRecord> records;
  while (query.next()) {
    const auto row = query.row();
    records.push_back({row.text(0), row.text(1), row.text(2), row.text(3), row.optionalText(4),
                       row.text(5), row.text(6)});
  }
  return records;
}

}  // namespace lx::store
