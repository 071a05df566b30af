#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace lx::store {

// One line per sign-in attempt: who (when the account exists), the outcome, where from.
struct LoginRecord {
  std::optional<std::string> userId;
  bool succeeded = false;
  std::string reason;  // "", "credentials", "account-disabled", "no-workspace", …
  std::string client;
  std::string address;
  std::string userAgent;
  std::string createdAt;
};

class LoginRecordStore {
 public:
  explicit LoginRecordStore(Connection& connection) : connection_(connection) {}

  void insert(const LoginRecord& record);
  // The newest records first.
  std::vector<LoginRecord> latest(std::size_t limit);

 private:
  Connection& connection_;
};

}  // namespace lx::store
