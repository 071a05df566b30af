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

}  // namespace lx::store
