// How an account's sale status follows its listings: it turns 已上架 when a push starts, and
// goes back to 待上架 once none of its listings is on a platform or on its way there (every push
// failed, was cancelled, or everything was taken down). A failure never reads as listed.
#pragma once

#include <string>

#include "common/clock.h"
#include "store/database.h"

namespace lx::listings {

// 待上架 → 已上架 (with the time it was listed); nothing for an account in another status.
void markAccountListed(store::Connection& connection, const std::string& tenantId,
                       const std::string& accountId, const std::string& reason, TimePoint now);

// 已上架 → 待上架 when none of the account's listings is live or pending any more.
void settleAccount(store::Connection& connection, const std::string& tenantId,
                   const std::string& accountId, const std::string& reason, TimePoint now);

}  // namespace lx::listings
