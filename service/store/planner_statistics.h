// After a bulk load (a benchmark's seeding, an import run by hand): brings what the query
// planner knows of the tables up to date at once, instead of when the server gets to it.
#pragma once

#include "store/database.h"

namespace lx::store {

// PostgreSQL: VACUUM (ANALYZE) of the whole database, what autovacuum does a little later on its
// own: statistics for the planner, and the visibility map that lets index-only scans (the
// figures of a list) skip the table. SQLite: nothing, since its queries are written for a store
// without statistics (ANALYZE would change their plans). Outside a transaction.
inline void refreshPlannerStatistics(Connection& connection) {
  if (connection.dialect().name == "postgresql") connection.executeScript("VACUUM (ANALYZE)");
}

}  // namespace lx::store
