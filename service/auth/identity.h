// The identity record (GET /auth/me) and the workspace entries (GET /auth/workspaces) as JSON.
// Optional members are left out rather than sent as null; `workspace` and `permissions` are
// always present.
#pragma once

#include <nlohmann/json.hpp>

#include <vector>

#include "auth/access.h"

namespace lx::auth {

nlohmann::json identityRecord(const Access& access, const std::vector<WorkspaceEntry>& entries);
nlohmann::json workspaceEntryJson(const WorkspaceEntry& entry);

}  // namespace lx::auth
