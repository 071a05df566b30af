/*
 * Keeps JSON documents and named integer counters in one SQLite database. Opening the store
 * creates the tables, so the record and counter methods can rely on the schema. Those methods
 * prepare a Statement of their own, bind from index 1, step it and finalize it on scope exit, so
 * no cursor outlives its call. Failures to open, prepare or step become std::runtime_error
 * carrying SQLite's message.
 */
#include "store.h"

#include <sqlite3.h>

#include <stdexcept>

namespace sandbox {
namespace {

// One prepared statement, finalized on scope exit.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    // A throw here skips the destructor, which leaks nothing because SQLite leaves the statement
    // null when preparing fails.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes: put() binds a temporary dump() string that is
    // gone before step() runs. The length is explicit because a string_view need not end in a
    // zero.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int index, int64_t number) { sqlite3_bind_int64(stmt_, index, number); }
  // True means a row is ready to read, false means the statement has finished.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
      return true;
    }
    if (rc != SQLITE_DONE) {
      throw std::runtime_error(std::string("sqlite step: ") +
                               sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    }
    return false;
  }
  std::string text(int column) {
    const auto* data = sqlite3_column_text(stmt_, column);
    // The byte count is asked for after the text, so it measures the UTF-8 form. SQL NULL becomes
    // an empty string.
    return data == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(data),
                                         static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  int64_t number(int column) { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

Store::Store(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails. The message is copied before the
    // close that frees it, and the close must happen here because a throwing constructor gets no
    // destructor call.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("cannot open " + path + ": " + message);
  }
  // Waits up to five seconds for another connection's lock, including during the statements below.
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=NORMAL");
  exec(
      "CREATE TABLE IF NOT EXISTS records (platform TEXT NOT NULL, kind TEXT NOT NULL, "
      "id TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY (platform, kind, id))");
  exec("CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL)");
}

Store::~Store() { sqlite3_close(db_); }

void Store::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : "unknown";
    sqlite3_free(error);
    throw std::runtime_error("sqlite: " + message);
  }
}

std::optional<nlohmann::json> Store::get(std::string_view platform, std::string_view kind,
                                         std::string_view id) const {
  Statement stmt(db_, "SELECT body FROM records WHERE platform = ? AND kind = ? AND id = ?");
  stmt.bind(1, platform);
  stmt.bind(2, kind);
  stmt.bind(3, id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  // A stored body that is not valid JSON throws here.
  return nlohmann::json::parse(stmt.text(0));
}

void Store::put(std::string_view platform, std::string_view kind, std::string_view id,
                const nlohmann::json& body) {
  // The upsert changes the body in place and keeps the rowid, so an updated record keeps its
  // position in all().
  Statement stmt(db_,
                 "INSERT INTO records (platform, kind, id, body) VALUES (?, ?, ?, ?) "
                 "ON CONFLICT (platform, kind, id) DO UPDATE SET body = excluded.body");
  stmt.bind(1, platform);
  stmt.bind(2, kind);
  stmt.bind(3, id);
  stmt.bind(4, body.dump());
  stmt.step();
}

void Store::erase(std::string_view platform, std::string_view kind, std::string_view id) {
  Statement stmt(db_, "DELETE FROM records WHERE platform = ? AND kind = ? AND id = ?");
  stmt.bind(1, platform);
  stmt.bind(2, kind);
  stmt.bind(3, id);
  stmt.step();
}

std::vector<nlohmann::json> Store::all(std::string_view platform, std::string_view kind) const {
  Statement stmt(db_, "SELECT body FROM records WHERE platform = ? AND kind = ? ORDER BY rowid");
  stmt.bind(1, platform);
  stmt.bind(2, kind);
  std::vector<nlohmann::json> rows;
  while (stmt.step()) {
    rows.push_back(nlohmann::json::parse(stmt.text(0)));
  }
  return rows;
}

// Counts across platforms, unlike all().
int64_t Store::count(std::string_view kind) const {
  Statement stmt(db_, "SELECT COUNT(*) FROM records WHERE kind = ?");
  stmt.bind(1, kind);
  stmt.step();
  return stmt.number(0);
}

int64_t Store::next(std::string_view counter) {
  // A missing counter reads as 0, so the first call returns 1. Read and write are separate
  // statements and depend on callers taking turns.
  const int64_t value = this->value(counter) + 1;
  setValue(counter, value);
  return value;
}

int64_t Store::value(std::string_view counter) const {
  Statement stmt(db_, "SELECT value FROM counters WHERE name = ?");
  stmt.bind(1, counter);
  return stmt.step() ? stmt.number(0) : 0;
}

void Store::setValue(std::string_view counter, int64_t value) {
  Statement stmt(db_,
                 "INSERT INTO counters (name, value) VALUES (?, ?) "
                 "ON CONFLICT (name) DO UPDATE SET value = excluded.value");
  stmt.bind(1, counter);
  stmt.bind(2, value);
  stmt.step();
}

// Counters start from 1 again afterwards; the tables stay.
void Store::clear() {
  exec("DELETE FROM records");
  exec("DELETE FROM counters");
}

}  // namespace sandbox
