// The PostgreSQL store, for deployments where several service instances share one database:
// a pool of libpq connections, statements prepared once per connection, and writing
// transactions that run one at a time across every instance, as SQLite's do.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace lx::store {

class PostgresConnection;

class PostgresDatabase final : public Database {
 public:
  // `url` is a libpq connection URI (postgresql://user:password@host:port/name?…). Opens one
  // connection at once so that a wrong address fails at the start. Throws StoreError.
  PostgresDatabase(std::string url, std::size_t maxConnections);
  ~PostgresDatabase() override;

  ConnectionLease connect() override;
  const Dialect& dialect() const override;
  static const Dialect& postgresDialect();

  static bool isUrl(std::string_view text);
  // The URL without its password, for the log.
  static std::string displayUrl(std::string_view url);

 private:
  std::unique_ptr<PostgresConnection> open() const;
  void giveBack(PostgresConnection* connection);

  std::string url_;
  std::size_t maxConnections_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<PostgresConnection>> idle_;
  std::size_t opened_ = 0;
};

}  // namespace lx::store
