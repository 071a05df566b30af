// The store the tests run on. By default a SQLite file in the test's scratch directory; when
// LX_TEST_POSTGRESQL names a PostgreSQL server (postgresql://user@host:port, no database), a
// new database of its own on that server, so that the same tests prove both stores.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "store/database.h"
#include "store/postgres_database.h"
#include "store/sqlite_database.h"
#include "tests/test_support.h"

namespace lx::testing {

// The server the tests run on, or empty for SQLite.
inline std::string testPostgresServer() {
  const char* server = std::getenv("LX_TEST_POSTGRESQL");
  return server != nullptr ? std::string(server) : std::string();
}

// The database of the test whose scratch place is `place` on the test server, made when new
// (a service restarted on the same place finds its data again); its URL.
inline std::string postgresDatabaseFor(const std::string& server, const std::string& place) {
  char name[32];
  std::snprintf(name, sizeof name, "lx_test_%016zx", std::hash<std::string>{}(place));
  store::PostgresDatabase admin(server + "/postgres", 1);
  auto connection = admin.connect();
  auto known = connection->prepare("SELECT 1 FROM pg_database WHERE datname = ?");
  if (!known.bind(std::string_view(name)).next()) {
    connection->executeScript("CREATE DATABASE " + std::string(name));
  }
  return server + "/" + name;
}

// What Settings::database says for a test service whose scratch directory is `dir`: empty
// (SQLite in the data directory) or its own PostgreSQL database.
inline std::string testDatabaseSetting(const TempDir& dir) {
  const std::string server = testPostgresServer();
  return server.empty() ? std::string() : postgresDatabaseFor(server, dir.path().string());
}

// A store for a test of the store itself, without a service around it.
inline std::unique_ptr<store::Database> openTestDatabase(const TempDir& dir,
                                                         std::size_t connections = 1) {
  const std::string server = testPostgresServer();
  if (server.empty()) {
    return std::make_unique<store::SqliteDatabase>(dir.path() / "store.db", connections);
  }
  return std::make_unique<store::PostgresDatabase>(
      postgresDatabaseFor(server, (dir.path() / "store").string()), connections);
}

}  // namespace lx::testing
