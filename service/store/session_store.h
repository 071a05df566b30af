#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "store/database.h"

namespace lx::store {

// Sign-in sessions, found by the hash of their token.
class SessionStore {
 public:
  explicit SessionStore(Connection& connection) : connection_(connection) {}

  void insert(const auth::Session& session);
  // The session unless it has expired by `now` (UTC text).
  std::optional<auth::Session> findActive(std::string_view tokenHash, std::string_view now);
  void touch(std::string_view tokenHash, std::string_view lastSeenAt, std::string_view expiresAt);
  void setWorkspace(std::string_view tokenHash, auth::Workspace workspace,
                    const std::optional<std::string>& tenantId);
  void remove(std::string_view tokenHash);
  // Ends every other session of the user (after a change of credentials).
  void removeOthers(std::string_view userId, std::string_view keepTokenHash);
  // Ends every session of the user (a changed or reset password); how many there were.
  std::int64_t removeAllOf(std::string_view userId);
  // The user's sessions not expired by `now`, the latest sign-in first.
  std::vector<auth::Session> activeOf(std::string_view userId, std::string_view now);
  std::int64_t removeExpired(std::string_view now);

 private:
  Connection& connection_;
};

}  // namespace lx::store
