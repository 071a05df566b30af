// The change history of game accounts: one row per changed field with display texts before and
// after (never a password), its source (`manual`, `action`, `batch`), reason, actor and time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace lx::store {

struct AccountChange {
  std::string id;
  std::string accountId;
  std::int64_t accountVersion = 0;  // the version the write produced
  std::string field;                // the record's key, or `gameAttributes.{id}`
  std::string label;                // what people call the field
  std::string before;
  std::string after;
  std::string source;
  std::string reason;
  std::string actorId;
  std::string createdAt;
};

class AccountChangeStore {
 public:
  AccountChangeStore(Connection& connection, std::string tenantId)
      : connection_(connection), tenantId_(std::move(tenantId)) {}

  void insert(const AccountChange& change);
  // Newest first (by the version each write produced).
  std::vector<AccountChange> forAccount(std::string_view accountId);

 private:
  Connection& connection_;
  std::string tenantId_;
};

}  // namespace lx::store
