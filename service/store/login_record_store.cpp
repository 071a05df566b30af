/*
 * Appends sign-in attempts and reads the latest ones back, across all users. The id is made at
 * insert and is not part of what latest returns.
 */
#include "store/login_record_store.h"

#include "common/ids.h"

namespace lx::store {

void LoginRecordStore::insert(const LoginRecord& record) {
  connection_.execute(
      "INSERT INTO login_records (id, user_id, succeeded, reason, client, address, user_agent,"
      " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      newId(), record.userId, record.succeeded, record.reason, record.client, record.address,
      record.userAgent, record.createdAt);
}

std::vector<LoginRecord> LoginRecordStore::latest(std::size_t limit) {
  // The id breaks ties between equal timestamps, so the limit cuts at the same place on each call.
  auto query = connection_.prepare(
      "SELECT user_id, succeeded, reason, client, address, user_agent, created_at"
      " FROM login_records ORDER BY created_at DESC, id DESC LIMIT ?");
  query.bind(static_cast<std::int64_t>(limit));
  std::vector<LoginRecord> records;
  while (query.next()) {
    const auto row = query.row();
    // Values are given in the field order of LoginRecord, which the SELECT follows; change both
    // together.
    records.push_back({row.optionalText(0), row.integer(1) != 0, row.text(2), row.text(3),
                       row.text(4), row.text(5), row.text(6)});
  }
  return records;
}

}  // namespace lx::store
