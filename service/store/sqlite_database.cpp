#include "store/sqlite_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <unordered_map>

namespace lx::store {

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr std::string_view kMappedBytes = "2147418112";

// The low byte of an extended code is its primary code: 2067 (a unique constraint) & 0xff is 19,
// SQLITE_CONSTRAINT. Comparing the full code would miss such variants. Call this right after the
// failing call, since sqlite3_errmsg describes the latest one on the connection.
[[noreturn]] void fail(sqlite3* db, int code, const std::string& what) {
  const int primary = code & 0xff;
  const auto kind = primary == SQLITE_CONSTRAINT ? StoreError::Kind::Constraint
                    : (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
                        ? StoreError::Kind::Busy
                        : StoreError::Kind::Other;
  const char* detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  throw StoreError(kind, what + ": " + detail);
}

}  // namespace

class SqliteStatement final : public StatementBackend {
 public:
  // `inUse` is the cache slot's flag; null for a statement that is not cached.
  SqliteStatement(sqlite3* db, sqlite3_stmt* stmt, bool* inUse)
      : db_(db), stmt_(stmt), inUse_(inUse) {}

  ~SqliteStatement() override {
    if (inUse_ != nullptr) {
      // Reset ends the statement's run and with it any read it still holds open; it keeps the
      // bindings, so those are cleared separately. The slot is marked free only after both, ready
      // for the next prepare of the same SQL.
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
      *inUse_ = false;
    } else {
      sqlite3_finalize(stmt_);
    }
  }

  // Parameter indexes start at 1 in SQLite, while the column indexes of the readers below start at
  // 0.
  void bind(int index, const Param& value) override {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value)) {
      rc = sqlite3_bind_null(stmt_, index);
    } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
      rc = sqlite3_bind_int64(stmt_, index, *number);
    } else if (const auto* real = std::get_if<double>(&value)) {
      rc = sqlite3_bind_double(stmt_, index, *real);
    } else {
      const auto text = std::get<std::string_view>(value);
      // SQLITE_TRANSIENT makes SQLite copy the text, because the viewed string may be gone before
      // step runs.
      rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) fail(db_, rc, "cannot bind parameter " + std::to_string(index));
  }

  bool step() override {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The message quotes at most 120 characters of the SQL, with its question marks and not the
    // bound values.
    fail(db_, rc,
         "statement failed (" + std::to_string(rc) +
             "): " + std::string(sqlite3_sql(stmt_)).substr(0, 120));
  }

  bool isNull(int column) const override {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
  }
  std::int64_t integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
  double real(int column) const override { return sqlite3_column_double(stmt_, column); }
  std::string text(int column) const override {
    // The text is fetched before its byte count, since fetching may convert the value and change
    // its size. NULL reads as an empty string, so callers that must tell them apart ask isNull
    // first.
    const auto* data = sqlite3_column_text(stmt_, column);
    if (data == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(data),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  // Counts rows of the connection's latest finished INSERT, UPDATE or DELETE, so read it before
  // another write runs.
  std::int64_t changes() const override { return sqlite3_changes64(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool* inUse_;
};

class SqliteConnection final : public PooledConnection {
 public:
  explicit SqliteConnection(const std::filesystem::path& file) {
    // NOMUTEX leaves out SQLite's own locking per connection: only one thread at a time may use
    // this object.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open can still leave a handle, so the message is copied from it first and then
      // the handle is closed.
      const std::string detail = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      close();
      throw StoreError(StoreError::Kind::Other,
                       "cannot open the store " + file.string() + ": " + detail);
    }
    sqlite3_extended_result_codes(db_, 1);
    // A constructor that throws gets no destructor call, so the handle and cached statements are
    // released here before the error goes on.
    try {
      executeScript(
          "PRAGMA foreign_keys = ON;"
          "PRAGMA busy_timeout = " +
          std::to_string(kBusyTimeoutMs) +
          ";"
          "PRAGMA synchronous = NORMAL;"
          // Read through a memory map and keep more pages per connection: scans of large
          // inventories then cost no system call per page.
          "PRAGMA mmap_size = " +
          std::string(kMappedBytes) +
          ";"
          "PRAGMA cache_size = -32768;");
      auto mode = prepare("PRAGMA journal_mode = WAL");
      if (!mode.next() || mode.row().text(0) != "wal") {
        throw StoreError(StoreError::Kind::Other, "the store cannot use write-ahead logging");
      }
    } catch (...) {
      close();
      throw;
    }
  }
  ~SqliteConnection() override { close(); }

  Statement prepare(std::string_view sql) override {
    // The slot's address stays valid while other SQL is added, because unordered_map does not move
    // its elements on a rehash; statements rely on this for their inUse pointer. A failed prepare
    // leaves an empty slot that a later call can fill.
    auto& slot = cache_[std::string(sql)];
    if (slot.stmt != nullptr && !slot.inUse) {
      slot.inUse = true;
      return Statement(std::make_unique<SqliteStatement>(db_, slot.stmt, &slot.inUse));
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) fail(db_, rc, "cannot prepare a statement");
    if (slot.stmt == nullptr) {
      slot.stmt = stmt;
      slot.inUse = true;
      return Statement(std::make_unique<SqliteStatement>(db_, stmt, &slot.inUse));
    }
    // The cached one is busy (a nested use of the same SQL): this one is used once.
    return Statement(std::make_unique<SqliteStatement>(db_, stmt, nullptr));
  }

  void executeScript(std::string_view sql) override {
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
      const std::string detail = error != nullptr ? error : sqlite3_errstr(rc);
      sqlite3_free(error);
      throw StoreError(
          (rc & 0xff) == SQLITE_CONSTRAINT ? StoreError::Kind::Constraint : StoreError::Kind::Other,
          "script failed: " + detail);
    }
  }

  const Dialect& dialect() const override { return SqliteDatabase::sqliteDialect(); }

  // SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK.
  bool inTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }
  void abandonTransaction() noexcept override { rollback(); }

 protected:
  // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
  // halfway through the work. DEFERRED takes no lock until the first statement needs one.
  void begin(TransactionMode mode) override {
    executeScript(mode == TransactionMode::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
  }
  void commit() override { executeScript("COMMIT"); }
  void rollback() noexcept override {
    // SQLite may already have rolled back by itself after some errors, hence the check; the result
    // is ignored because this must not throw.
    if (db_ != nullptr && inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

 private:
  struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
  };

  // Statements are finalized before their connection closes; finalizing a null one does nothing.
  void close() noexcept {
    for (auto& [sql, slot] : cache_) sqlite3_finalize(slot.stmt);
    cache_.clear();
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, CachedStatement> cache_;
};

namespace {

// Creates the file readable by the owner only (SQLite gives its journal files the same mode)
// and answers it.
std::filesystem::path privateFile(std::filesystem::path file) {
  // The mode applies only when the file is created; an existing file keeps its mode and content.
  // This must run before any connection opens, because closing a descriptor drops the process's
  // POSIX locks on that file, SQLite's included.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw StoreError(StoreError::Kind::Other, "cannot create the store " + file.string());
  }
  ::close(fd);
  return file;
}

}  // namespace

// file_ is initialized before pool_, by declaration order, so the file exists when the first
// connection opens. That one is opened right here, so an unusable store fails at construction. The
// factory captures `this` and needs the object to stay in place.
SqliteDatabase::SqliteDatabase(std::filesystem::path file, std::size_t maxConnections)
    : file_(privateFile(std::move(file))),
      pool_([this] { return std::make_unique<SqliteConnection>(file_); }, maxConnections,
            std::make_unique<SqliteConnection>(file_)) {}

SqliteDatabase::~SqliteDatabase() = default;

// Its single static object also serves as an identity: UnmappedReads compares addresses to
// recognize a SQLite connection.
const Dialect& SqliteDatabase::sqliteDialect() {
  static const Dialect dialect{"sqlite", true};
  return dialect;
}

const Dialect& SqliteDatabase::dialect() const { return sqliteDialect(); }

ConnectionLease SqliteDatabase::connect() { return pool_.lease(); }

UnmappedReads::UnmappedReads(Connection& connection)
    : connection_(connection), active_(&connection.dialect() == &SqliteDatabase::sqliteDialect()) {
  if (active_) connection_.executeScript("PRAGMA mmap_size = 0");
}

UnmappedReads::~UnmappedReads() {
  if (!active_) return;
  try {
    connection_.executeScript("PRAGMA mmap_size = " + std::string(kMappedBytes));
  } catch (...) {  // NOLINT(bugprone-empty-catch): the map is only a speed-up
  }
}

}  // namespace lx::store
