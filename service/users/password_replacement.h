// Writing a new password of a user, by the user or by an administrator: the hash is replaced,
// every session of the user ends and the operation log records who changed whose password, in
// one transaction. The password itself is never written anywhere else.
#pragma once

#include <optional>
#include <string>

#include "store/database.h"

namespace lx::users {

inline constexpr const char* kNewPasswordRequired = "请输入新密码";
inline constexpr const char* kNewPasswordLength = "新密码需为8–72字节";

struct PasswordReplacement {
  std::string userId;
  std::string passwordHash;
  // Who did it, where: the operation log's line.
  std::string operatorId;
  std::string source;  // "platform" or "tenant"
  std::optional<std::string> tenantId;
  std::string action;
  std::string now;
};

// Commits the change; returns how many sessions ended.
std::int64_t replacePassword(store::Connection& connection, const PasswordReplacement& change);

}  // namespace lx::users
