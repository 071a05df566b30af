// The saved inventory views of a user, stored whole with a version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database.h"

namespace lx::store {

struct StoredAccountViews {
  std::string views = "[]";  // JSON array
  std::int64_t version = 0;  // 0 while nothing was stored
};

StoredAccountViews accountViews(Connection& connection, std::string_view tenantId,
                                std::string_view userId);

// Stores the list when the stored version is still `expectedVersion` (any version when none is
// given) and answers the new version; nothing when another write came first.
std::optional<std::int64_t> saveAccountViews(Connection& connection, std::string_view tenantId,
                                             std::string_view userId, std::string_view views,
                                             std::optional<std::int64_t> expectedVersion,
                                             std::string_view now);

}  // namespace lx::store
