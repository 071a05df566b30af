// Numbered schema migrations. Each runs once, in its own transaction, and is recorded in the
// `schema_migrations` table; a store already at a version skips it.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "store/database.h"

namespace lx::store {

struct Migration {
  int version;                 // 1, 2, 3, … without gaps; never renumber or edit a released one
  std::string_view name;       // what it does, for people reading the table
  std::string_view sql;        // dialect-neutral where possible
  std::string_view file = {};  // store/migrations/NNNN_name.sql it was read from
  // store/migrations/postgresql/NNNN_name.sql where PostgreSQL needs other SQL; empty: `sql`.
  std::string_view postgresqlSql = {};

  std::string_view sqlFor(const Dialect& dialect) const {
    return dialect.name == "postgresql" && !postgresqlSql.empty() ? postgresqlSql : sql;
  }
};

// The service's schema, oldest first: store/migrations/*.sql, embedded at build time (see
// store/embed_migrations.cmake).
std::span<const Migration> serviceMigrations();

// Applies every migration that the store has not recorded yet and returns how many ran; `now`
// is recorded as the time each was applied. Throws StoreError when the store was written by a
// newer service (an unknown version).
int migrate(Connection& connection, std::span<const Migration> migrations, TimePoint now);

}  // namespace lx::store
