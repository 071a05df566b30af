// The embedded SQLite store: one database file in WAL mode, shared by a small pool of
// connections (one per worker in use at a time), foreign keys on, a busy timeout for writers.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "store/database.h"

namespace lx::store {

class SqliteConnection;

class SqliteDatabase final : public Database {
 public:
  // Opens (creating when absent, readable by the owner only) the database file. Throws StoreError.
  SqliteDatabase(std::filesystem::path file, std::size_t maxConnections);
  ~SqliteDatabase() override;

  ConnectionLease connect() override;
  const Dialect& dialect() const override;
  static const Dialect& sqliteDialect();

 private:
  std::unique_ptr<SqliteConnection> open() const;
  void giveBack(SqliteConnection* connection);

  std::filesystem::path file_;
  std::size_t maxConnections_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<SqliteConnection>> idle_;
  std::size_t opened_ = 0;
};

}  // namespace lx::store
