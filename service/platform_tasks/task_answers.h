// Platform tasks as answered: list rows with their figures per store, and the detail with every
// item, the games' icons and a store goods read's progress.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "game_accounts/account.h"
#include "store/platform_task_store.h"

namespace lx::platform_tasks {

// Rows of a list or the change feed; each carries its first items (the detail has them all).
nlohmann::json taskRows(store::PlatformTaskStore& tasks,
                        const std::vector<store::PlatformTaskRecord>& records,
                        const game_accounts::Visibility& visibility);

nlohmann::json taskDetail(store::PlatformTaskStore& tasks, const store::PlatformTaskRecord& record,
                          const game_accounts::Visibility& visibility);

}  // namespace lx::platform_tasks
