/*
 * Brings a store's schema up to date. It checks the numbering of the given migrations, creates the
 * bookkeeping table if it is absent, refuses a store that is ahead, and then runs each migration
 * not yet recorded. A migration's script and its record share one transaction, so the table lists
 * what was really applied.
 */
#include "store/migrations.h"

#include <stdexcept>
#include <string>

#include "common/utc_time.h"

namespace lx::store {

namespace {

// Gapless numbers let the span's size stand for the newest known version: with 3 migrations, a
// recorded version 3 passes and 4 is refused.
void checkNumbering(std::span<const Migration> migrations) {
  int expected = 1;
  for (const auto& migration : migrations) {
    if (migration.version != expected++) {
      throw std::logic_error("schema migrations must be numbered 1, 2, 3, … in order");
    }
  }
}

}  // namespace

int migrate(Connection& connection, std::span<const Migration> migrations, TimePoint now) {
  checkNumbering(migrations);
  {
    // Under the write lock: two services starting on one empty store create it once.
    Transaction transaction(connection, TransactionMode::Write);
    connection.executeScript(
        "CREATE TABLE IF NOT EXISTS schema_migrations ("
        " version INTEGER PRIMARY KEY,"
        " name TEXT NOT NULL,"
        " applied_at TEXT NOT NULL)");
    for (const auto statement : connection.dialect().schemaPrelude) {
      connection.prepare(statement).run();
    }
    transaction.commit();
  }

  {
    auto newest = connection.prepare("SELECT MAX(version) FROM schema_migrations");
    // MAX over an empty table still gives one row, holding NULL, which is the case of a new store.
    if (newest.next() && !newest.row().isNull(0) &&
        newest.row().integer(0) > static_cast<std::int64_t>(migrations.size())) {
      throw StoreError(StoreError::Kind::Other, "the store has schema version " +
                                                    std::to_string(newest.row().integer(0)) +
                                                    ", newer than this service knows");
    }
  }

  const std::string appliedAt = formatUtc(now);
  int applied = 0;
  for (const auto& migration : migrations) {
    // The write transaction holds the store's write lock, so two services starting on the
    // same store never apply one migration twice.
    Transaction transaction(connection, TransactionMode::Write);
    auto known = connection.prepare("SELECT 1 FROM schema_migrations WHERE version = ?");
    // Asked again under the lock, since another service may have applied it meanwhile; skipping
    // leaves a transaction that wrote nothing.
    if (known.bind(migration.version).next()) continue;
    connection.executeScript(migration.sqlFor(connection.dialect()));
    connection.execute("INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)",
                       migration.version, migration.name, appliedAt);
    transaction.commit();
    ++applied;
  }
  return applied;
}

}  // namespace lx::store
