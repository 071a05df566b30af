// The operation log: one line per operation kept for the operator's review.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace lx::store {

struct OperationLogRecord {
  std::string id;
  std::string createdAt;
  std::string source;  // "platform" or "tenant"
  std::string operatorId;
  std::optional<std::string> tenantId;
  std::string action;  // what was done, in words
  std::string result = "success";
};

class OperationLogStore {
 public:
  explicit OperationLogStore(Connection& connection) : connection_(connection) {}

  // Gives the record a new id.
  void insert(OperationLogRecord record);
  // The newest records first.
  std::vector<OperationLogRecord> latest(std::size_t limit);

 private:
  Connection& connection_;
};

}  // namespace lx::store
