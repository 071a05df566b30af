// The reference lists of the demo: a few catalogue games with account types, servers and
// platform values, the demo tenant's departments (with the demo employees placed in them) and
// dictionary items of several types. Written inside the demo data's transaction.
#pragma once

#include <string>

#include "store/database.h"

namespace lx::demo {

void addDemoLookups(store::Connection& connection, const std::string& tenantId,
                    const std::string& now);

}  // namespace lx::demo
