// Answers of succeeded writing requests by their `Idempotency-Key`, scoped by tenant, user,
// method and path, so that a retry replays the answer instead of applying the change twice.
// Only a hash of the request body is kept (bodies may hold passwords).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/database.h"

namespace lx::store {

struct IdempotencyScope {
  std::string tenantId;
  std::string userId;
  std::string method;
  std::string path;
  std::string key;
};

struct StoredAnswer {
  std::string bodyHash;
  int status = 200;
  std::string answer;  // JSON text
};

class IdempotencyStore {
 public:
  explicit IdempotencyStore(Connection& connection) : connection_(connection) {}

  // The answer recorded at or after `notBefore` (a UTC timestamp; "" = any age).
  std::optional<StoredAnswer> find(const IdempotencyScope& scope, std::string_view notBefore);
  // Records the answer and drops the records made before `pruneBefore` (through the time
  // index, so that the table stays small without a separate sweep).
  void save(const IdempotencyScope& scope, const StoredAnswer& answer, std::string_view now,
            std::string_view pruneBefore);

 private:
  Connection& connection_;
};

// Who revealed which account's game password, and when.
void recordCredentialReveal(Connection& connection, std::string_view tenantId,
                            std::string_view accountId, std::string_view userId,
                            std::string_view now);
std::int64_t countCredentialReveals(Connection& connection, std::string_view tenantId,
                                    std::string_view accountId);

}  // namespace lx::store
