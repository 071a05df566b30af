// The customer-service callback's outbox: pushes waiting to be sent, and what became of each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace lx::store {

struct CallbackPush {
  std::string id;
  std::optional<std::string> tenantId;
  std::string event;
  std::string body;  // the JSON sent as it is
  std::int64_t attempts = 0;
  std::string nextAttemptAt;
  std::string createdAt;
  std::optional<std::string> deliveredAt;
  std::optional<std::string> givenUpAt;
  std::string lastError;
};

class CallbackOutboxStore {
 public:
  explicit CallbackOutboxStore(Connection& connection) : connection_(connection) {}

  void insert(const CallbackPush& push);
  // Pushes neither delivered nor given up whose next try is due, oldest first.
  std::vector<CallbackPush> due(std::string_view now, std::int64_t limit);
  void delivered(std::string_view id, std::int64_t attempts, std::string_view at);
  void failed(std::string_view id, std::int64_t attempts, std::string_view error,
              std::string_view nextAttemptAt);
  void givenUp(std::string_view id, std::int64_t attempts, std::string_view error,
               std::string_view at);
  std::optional<CallbackPush> find(std::string_view id);

 private:
  Connection& connection_;
};

}  // namespace lx::store
