// The PostgreSQL store, for deployments where several service instances share one database:
// a pool of libpq connections, statements prepared once per connection, and writing
// transactions that run one at a time across every instance, as SQLite's do.
#pragma once

#include <string>
#include <string_view>

#include "store/connection_pool.h"
#include "store/database.h"

namespace lx::store {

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
  std::string url_;
  ConnectionPool pool_;
};

}  // namespace lx::store
