#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/utc_time.h"
#include "store/data_dir.h"
#include "store/game_account_store.h"
#include "store/job_lease_store.h"
#include "store/migrations.h"
#include "store/platform_profile_store.h"
#include "store/sqlite_database.h"
#include "tenants/tenant_setup.h"
#include "tests/test_database.h"
#include "tests/test_support.h"

#include <atomic>
#include <thread>

namespace lx::store {
namespace {

// Gives the first column of the first row, or -1 when there is no row, so that an empty result
// cannot pass for a count of zero.
std::int64_t count(Connection& connection, const std::string& sql) {
  auto query = connection.prepare(sql);
  return query.next() ? query.row().integer(0) : -1;
}

TEST(StoreTest, DataDirectoryIsCreatedForTheOwnerOnly) {
  testing::TempDir dir;
  // Neither level exists yet, so the missing parent has to be created as well.
  const auto data = dir.path() / "nested" / "data";
  preparePrivateDirectory(data);
  struct stat info {};
  ASSERT_EQ(::stat(data.c_str(), &info), 0);
  // The mask keeps the nine permission bits; 0700 leaves group and others with nothing.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_NO_THROW(preparePrivateDirectory(data));  // a second start finds it in place
}

TEST(StoreTest, MigrationsRunOnceAndDataSurvivesReopening) {
  testing::TempDir dir;
  const auto file = dir.path() / "service.db";
  {
    // The inner scope ends the connection and the database before the file is opened again, so
    // what is read later comes from disk and not from a live object.
    SqliteDatabase database(file, 2);
    auto connection = database.connect();
    // migrate() returns how many migrations it applied: all of them on a new file, none on the
    // second call.
    EXPECT_EQ(migrate(*connection, serviceMigrations(), testing::kFixedTime),
              static_cast<int>(serviceMigrations().size()));
    EXPECT_EQ(migrate(*connection, serviceMigrations(), testing::kFixedTime), 0);

    PlatformProfileStore profiles(*connection);
    auto profile = profiles.load();
    EXPECT_EQ(profile.name, "砺星号商工作台");
    profile.phone = "400-000-0000";
    profile.registrationOpen = true;
    profiles.save(profile);
  }
  SqliteDatabase reopened(file, 2);
  auto connection = reopened.connect();
  EXPECT_EQ(migrate(*connection, serviceMigrations(), testing::kFixedTime), 0);
  // One row per migration: the repeated calls added no duplicates.
  EXPECT_EQ(count(*connection, "SELECT COUNT(*) FROM schema_migrations"),
            static_cast<std::int64_t>(serviceMigrations().size()));
  const auto profile = PlatformProfileStore(*connection).load();
  EXPECT_EQ(profile.phone, "400-000-0000");
  EXPECT_TRUE(profile.registrationOpen);
  // SQLite keeps foreign key enforcement per connection, not in the file, so a reopened database
  // has to switch it on again.
  EXPECT_EQ(count(*connection, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(
      count(*connection, "SELECT COUNT(*) FROM pragma_journal_mode WHERE journal_mode = 'wal'"), 1);
}

TEST(StoreTest, FailingMigrationLeavesNoTrace) {
  testing::TempDir dir;
  const auto database = testing::openTestDatabase(dir);
  auto connection = database->connect();
  // In the second migration the CREATE succeeds before the INSERT fails on a table that does not
  // exist, so there is real work to undo.
  const Migration migrations[] = {
      {1, "first", "CREATE TABLE first (id TEXT PRIMARY KEY)"},
      {2, "broken", "CREATE TABLE second (id TEXT PRIMARY KEY); INSERT INTO nowhere VALUES (1)"},
  };
  EXPECT_THROW(migrate(*connection, migrations, testing::kFixedTime), StoreError);
  // Version 1 stays recorded: a failure undoes its own migration, not the ones applied before it.
  EXPECT_EQ(count(*connection, "SELECT MAX(version) FROM schema_migrations"), 1);
  // The query itself throws because the table was rolled back; a count of zero would mean that it
  // had survived.
  EXPECT_THROW(count(*connection, "SELECT COUNT(*) FROM second"), StoreError);

  // A service older than the store refuses to run on it.
  EXPECT_THROW(migrate(*connection, std::span(migrations, 0), testing::kFixedTime), StoreError);
}

TEST(StoreTest, AMigrationWithNothingToDoOnThisStoreIsRecorded) {
  testing::TempDir dir;
  const auto database = testing::openTestDatabase(dir);
  auto connection = database->connect();
  // Its work is the other store's: only comments here.
  const Migration migrations[] = {{1, "comments", "-- nothing to do on this store\n"}};
  // It counts as applied although no statement runs; without the record it would be pending again
  // at every start.
  EXPECT_EQ(migrate(*connection, migrations, testing::kFixedTime), 1);
  EXPECT_EQ(count(*connection, "SELECT MAX(version) FROM schema_migrations"), 1);
}

TEST(StoreTest, TransactionsRollBackUnlessCommitted) {
  testing::TempDir dir;
  const auto owned = testing::openTestDatabase(dir, 2);
  Database& database = *owned;
  {
    auto connection = database.connect();
    connection->executeScript("CREATE TABLE notes (id TEXT PRIMARY KEY, body TEXT)");
    {
      Transaction transaction(*connection);
      connection->execute("INSERT INTO notes (id, body) VALUES (?, ?)", "a", "kept");
      transaction.commit();
    }
    {
      // Leaves the scope without commit(), so the destructor has to roll the insert back.
      Transaction transaction(*connection);
      connection->execute("INSERT INTO notes (id, body) VALUES (?, ?)", "b", "dropped");
    }
    // The key "a" is already taken by the committed row, and the refusal must leave that row's
    // body as it was.
    EXPECT_THROW(connection->execute("INSERT INTO notes (id, body) VALUES (?, ?)", "a", "again"),
                 StoreError);
    // A lease given back inside a transaction does not hand the next borrower that transaction.
    connection->prepare("BEGIN").run();
    connection->execute("INSERT INTO notes (id, body) VALUES (?, ?)", "c", "abandoned");
  }
  auto connection = database.connect();
  // Only "a" is left: "b" went with its transaction, and "c" with the open BEGIN when the
  // connection was given back.
  EXPECT_EQ(count(*connection, "SELECT COUNT(*) FROM notes"), 1);
  auto row = connection->prepare("SELECT body, NULL FROM notes WHERE id = ?");
  ASSERT_TRUE(row.bind(std::string("a")).next());
  EXPECT_EQ(row.row().text(0), "kept");
  EXPECT_EQ(row.row().optionalText(1), std::nullopt);
}

// Accounts written one statement at a time (no transaction around them) while another connection
// keeps writing: no write may be refused for the other's sake.
TEST(StoreTest, AccountsWrittenAloneBesideAnotherWriterAreNeverRefused) {
  testing::TempDir dir;
  const auto database = testing::openTestDatabase(dir, 2);
  auto connection = database->connect();
  migrate(*connection, serviceMigrations(), testing::kFixedTime);
  const auto now = formatUtc(testing::kFixedTime);
  tenants::Company company;
  company.name = "甲商行";
  const auto tenant = tenants::createTenant(*connection, "甲商行", company, now);
  std::atomic<bool> done{false};
  // The second writer uses its own connection and writes without pause, so its statements fall
  // between and during those of the main thread.
  std::thread other([&] {
    auto writer = database->connect();
    for (int i = 0; !done; ++i) {
      JobLeaseStore(*writer).acquire("busy", "other", now, "2099-01-01T00:00:00.000Z");
      JobLeaseStore(*writer).release("busy", "other");
    }
  });
  GameAccountStore accounts(*connection, tenant.id);
  int written = 0;
  // The exception is caught here so that the thread is still stopped and joined; destroying a
  // joinable std::thread would end the whole test program.
  try {
    for (; written < 1000; ++written) {
      game_accounts::GameAccount account;
      account.id = "account-" + std::to_string(written);
      account.tenantId = tenant.id;
      // Reading the next number and inserting the account are separate steps with no transaction
      // around them, which gives the other writer a chance to get in between.
      account.number = accounts.nextNumber();
      account.gameId = "game-1";
      account.loginAccount = "login-" + account.number;
      account.createdBy = "seed";
      account.createdAt = account.updatedAt = now;
      accounts.insert(account);
    }
  } catch (const std::exception& error) {
    ADD_FAILURE() << "account " << written << ": " << error.what();
  }
  // The flag must be set before join(), as the other thread loops until it sees it.
  done = true;
  other.join();
  EXPECT_EQ(written, 1000);
}

TEST(StoreTest, AJobLeaseHasOneHolderUntilItExpires) {
  testing::TempDir dir;
  const auto database = testing::openTestDatabase(dir);
  auto connection = database->connect();
  migrate(*connection, serviceMigrations(), testing::kFixedTime);
  JobLeaseStore leases(*connection);
  struct Step {
    const char* holder;
    const char* now;
    bool taken;
  };
  // Leases of a minute: the holder renews, the other waits for the expiry.
  const Step steps[] = {
      {"one", "2026-01-01T10:00:00.000Z", true},   // free: taken
      {"two", "2026-01-01T10:00:30.000Z", false},  // held by one
      {"one", "2026-01-01T10:00:50.000Z", true},   // renewed until 10:01:50
      {"two", "2026-01-01T10:01:40.000Z", false},  // still held
      {"two", "2026-01-01T10:01:50.000Z", true},   // one stopped renewing: taken over
      {"one", "2026-01-01T10:02:00.000Z", false},
  };
  // Expiry is inclusive: the renewal at 10:00:50 runs to 10:01:50, and at exactly that time "two"
  // gets the lease. It then holds until 10:02:50, so "one" is refused at 10:02:00.
  for (const auto& [holder, now, taken] : steps) {
    const auto expires = formatUtc(*parseUtc(now) + std::chrono::minutes(1));
    Transaction transaction(*connection);
    EXPECT_EQ(leases.acquire("sync", holder, now, expires), taken) << holder << " at " << now;
    transaction.commit();
  }
  leases.release("sync", "one");  // not its lease: nothing happens
  // At 10:02:10 the lease of "two" still has 40 seconds to run, so this fails only if the release
  // by "one" was ignored.
  EXPECT_FALSE(
      leases.acquire("sync", "one", "2026-01-01T10:02:10.000Z", "2026-01-01T10:03:10.000Z"));
  leases.release("sync", "two");
  // The same call now succeeds before the old expiry: a release by the holder frees the lease at
  // once.
  EXPECT_TRUE(
      leases.acquire("sync", "one", "2026-01-01T10:02:10.000Z", "2026-01-01T10:03:10.000Z"));
  // Leases are kept per job name, so "sync" being held does not block "other".
  EXPECT_TRUE(
      leases.acquire("other", "two", "2026-01-01T10:02:10.000Z", "2026-01-01T10:03:10.000Z"));
}

}  // namespace
}  // namespace lx::store
