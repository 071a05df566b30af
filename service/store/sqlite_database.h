// The embedded SQLite store: one database file in WAL mode, shared by a small pool of
// connections (one per worker in use at a time), foreign keys on, a busy timeout for writers.
#pragma once

#include <filesystem>

#include "store/connection_pool.h"
#include "store/database.h"

namespace lx::store {

class SqliteDatabase final : public Database {
 public:
  // Opens (creating when absent, readable by the owner only) the database file. Throws StoreError.
  SqliteDatabase(std::filesystem::path file, std::size_t maxConnections);
  ~SqliteDatabase() override;

  ConnectionLease connect() override;
  const Dialect& dialect() const override;
  static const Dialect& sqliteDialect();

 private:
  std::filesystem::path file_;
  ConnectionPool pool_;
};

// For one long scan (an export of the whole inventory): the connection reads through its page
// cache instead of the memory map, so that scanning does not map the whole store file into the
// process; the map is back when this ends. Nothing changes on other stores. Made before the
// scan's transaction begins.
class UnmappedReads {
 public:
  explicit UnmappedReads(Connection& connection);
  ~UnmappedReads();
  UnmappedReads(const UnmappedReads&) = delete;
  UnmappedReads& operator=(const UnmappedReads&) = delete;

 private:
  Connection& connection_;
  bool active_;
};

}  // namespace lx::store
