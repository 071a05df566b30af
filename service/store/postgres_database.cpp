#include "store/postgres_database.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "store/postgres_sql.h"

namespace lx::store {

namespace {

// Every writing transaction of every instance takes this lock first and holds it to its end:
// writers run one at a time, as on SQLite (BEGIN IMMEDIATE), so a counter, a version or an
// idempotency key read in a write transaction is never changed by another before it commits.
constexpr std::string_view kBeginWrite = "BEGIN; SELECT pg_advisory_xact_lock(1819047278)";
// A consistent snapshot for several reads.
constexpr std::string_view kBeginRead = "BEGIN ISOLATION LEVEL REPEATABLE READ";

// Settings of every connection: times are written by the service in UTC; a writer waits for the
// lock as long as SQLite's busy timeout lets it, then gets a busy answer.
constexpr std::string_view kSessionSetup =
    "SET TIME ZONE 'UTC'; SET lock_timeout = '5s'; SET client_min_messages = warning;"
    " SET application_name = 'lx-service'";

// OIDs of the built-in types the backend names or reads specially.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kFloat8Oid = 701;

// julianday() as the schema uses it, always cast to a whole day: PostgreSQL's cast rounds where
// SQLite's truncates, so this one answers the day number already truncated.
constexpr std::string_view kJulianDay =
    "CREATE OR REPLACE FUNCTION julianday(moment text) RETURNS double precision"
    " LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE"
    " AS 'SELECT floor(2440587.5 + extract(epoch FROM moment::timestamp) / 86400)'";
constexpr std::string_view kPrelude[] = {kJulianDay};

StoreError::Kind kindOf(const char* sqlState, bool connectionLost) {
  if (connectionLost) return StoreError::Kind::Busy;
  const std::string_view state = sqlState != nullptr ? sqlState : "";
  if (state.rfind("23", 0) == 0) return StoreError::Kind::Constraint;
  // Serialization failure, deadlock, lock wait over, the server shutting down or unreachable.
  if (state == "40001" || state == "40P01" || state == "55P03" || state.rfind("57P", 0) == 0 ||
      state.rfind("08", 0) == 0) {
    return StoreError::Kind::Busy;
  }
  return StoreError::Kind::Other;
}

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

[[noreturn]] void fail(PGconn* connection, const PGresult* result, const std::string& what) {
  const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const char* detail =
      result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(connection);
  throw StoreError(kindOf(state, PQstatus(connection) != CONNECTION_OK),
                   what + ": " + (detail != nullptr ? detail : ""));
}

// Runs text without parameters; throws unless it ended well. A text of comments only is a
// script with nothing to do, as on SQLite.
Result run(PGconn* connection, std::string_view sql) {
  Result result(PQexec(connection, std::string(sql).c_str()));
  const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
    fail(connection, result.get(), "statement failed");
  }
  return result;
}

}  // namespace

// One prepared statement of a connection, named once and reused for each parameter-type mix.
struct PreparedText {
  PostgresStatementText text;
  std::unordered_map<std::string, std::string> names;  // parameter types → statement name
};

class PostgresStatement final : public StatementBackend {
 public:
  PostgresStatement(PGconn* connection, PreparedText& prepared, int& preparedCount)
      : connection_(connection),
        prepared_(prepared),
        preparedCount_(preparedCount),
        values_(static_cast<std::size_t>(prepared.text.parameterCount)),
        types_(values_.size(), 0) {}

  void bind(int index, const Param& value) override {
    if (index < 1 || static_cast<std::size_t>(index) > values_.size()) {
      throw StoreError(StoreError::Kind::Other,
                       "cannot bind parameter " + std::to_string(index) + ": no such placeholder");
    }
    result_.reset();  // bound again for another run
    auto& slot = values_[static_cast<std::size_t>(index - 1)];
    auto& type = types_[static_cast<std::size_t>(index - 1)];
    if (std::holds_alternative<std::nullptr_t>(value)) {
      slot.reset();
      type = 0;
    } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
      slot = std::to_string(*number);
      type = kInt8Oid;
    } else if (const auto* real = std::get_if<double>(&value)) {
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", *real);
      slot = text;
      type = kFloat8Oid;
    } else {
      const auto text = std::get<std::string_view>(value);
      // A text parameter travels as a C string: a NUL inside would cut it short unseen.
      if (text.find('\0') != std::string_view::npos) {
        throw StoreError(StoreError::Kind::Invalid, "a text value contains a NUL character");
      }
      slot = std::string(text);
      type = 0;  // the column or the expression decides, as SQLite's flexible types do
    }
  }

  bool step() override {
    if (!result_) execute();
    return ++row_ < PQntuples(result_.get());
  }

  bool isNull(int column) const override { return PQgetisnull(result_.get(), row_, column) != 0; }

  std::int64_t integer(int column) const override {
    if (isNull(column)) return 0;
    const char* text = PQgetvalue(result_.get(), row_, column);
    if (PQftype(result_.get(), column) == kBoolOid) return text[0] == 't' ? 1 : 0;
    const std::size_t length = static_cast<std::size_t>(PQgetlength(result_.get(), row_, column));
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text, text + length, value);
    if (error == std::errc() && end == text + length) return value;
    // A decimal (an average, a sum of reals): SQLite's integer reading truncates it.
    return static_cast<std::int64_t>(std::trunc(std::strtod(text, nullptr)));
  }

  double real(int column) const override {
    if (isNull(column)) return 0;
    return std::strtod(PQgetvalue(result_.get(), row_, column), nullptr);
  }

  std::string text(int column) const override {
    if (isNull(column)) return {};
    const char* text = PQgetvalue(result_.get(), row_, column);
    if (PQftype(result_.get(), column) == kBoolOid) return text[0] == 't' ? "1" : "0";
    return std::string(text, static_cast<std::size_t>(PQgetlength(result_.get(), row_, column)));
  }

  std::int64_t changes() const override {
    const char* count = result_ ? PQcmdTuples(result_.get()) : "";
    return count[0] == '\0' ? 0 : std::atoll(count);
  }

 private:
  void execute() {
    std::string types;
    for (const Oid type : types_) types += std::to_string(type) + ',';
    auto& name = prepared_.names[types];
    if (name.empty()) {
      const std::string candidate = "lx" + std::to_string(++preparedCount_);
      Result prepared(PQprepare(connection_, candidate.c_str(), prepared_.text.sql.c_str(),
                                static_cast<int>(types_.size()), types_.data()));
      if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
        prepared_.names.erase(types);
        fail(connection_, prepared.get(), "cannot prepare a statement");
      }
      name = candidate;
    }
    std::vector<const char*> values;
    values.reserve(values_.size());
    for (const auto& value : values_) values.push_back(value ? value->c_str() : nullptr);
    result_.reset(PQexecPrepared(connection_, name.c_str(), static_cast<int>(values.size()),
                                 values.data(), nullptr, nullptr, 0));
    const auto status = result_ ? PQresultStatus(result_.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      Result failed = std::move(result_);
      fail(connection_, failed.get(), "statement failed");
    }
    row_ = -1;
  }

  PGconn* connection_;
  PreparedText& prepared_;
  int& preparedCount_;
  std::vector<std::optional<std::string>> values_;
  std::vector<Oid> types_;
  Result result_;
  int row_ = -1;
};

class PostgresConnection final : public PooledConnection {
 public:
  explicit PostgresConnection(const std::string& url) : connection_(PQconnectdb(url.c_str())) {
    if (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK) {
      const std::string detail =
          connection_ != nullptr ? PQerrorMessage(connection_) : "out of memory";
      PQfinish(connection_);
      throw StoreError(StoreError::Kind::Other,
                       "cannot connect to " + PostgresDatabase::displayUrl(url) + ": " + detail);
    }
    // The server's notices (an object that already exists, …) are not the log's business.
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
    try {
      run(connection_, kSessionSetup);
    } catch (...) {
      PQfinish(connection_);
      throw;
    }
  }
  ~PostgresConnection() override { PQfinish(connection_); }

  Statement prepare(std::string_view sql) override {
    auto found = texts_.find(std::string(sql));
    if (found == texts_.end()) {
      found = texts_.emplace(std::string(sql), PreparedText{postgresStatement(sql), {}}).first;
    }
    return Statement(std::make_unique<PostgresStatement>(connection_, found->second, prepared_));
  }

  void executeScript(std::string_view sql) override { run(connection_, postgresSchema(sql)); }

  const Dialect& dialect() const override { return PostgresDatabase::postgresDialect(); }

  bool healthy() const override { return PQstatus(connection_) == CONNECTION_OK; }
  bool inTransaction() const override { return PQtransactionStatus(connection_) != PQTRANS_IDLE; }
  void abandonTransaction() noexcept override { rollback(); }

 protected:
  void begin(TransactionMode mode) override {
    try {
      run(connection_, mode == TransactionMode::Write ? kBeginWrite : kBeginRead);
    } catch (...) {
      rollback();
      throw;
    }
  }

  void commit() override {
    const Result result = run(connection_, "COMMIT");
    // A transaction that already failed ends with ROLLBACK, not with an error: say so.
    if (std::string_view(PQcmdStatus(result.get())) == "ROLLBACK") {
      throw StoreError(StoreError::Kind::Other, "the transaction failed and was rolled back");
    }
  }

  void rollback() noexcept override {
    if (healthy() && inTransaction()) PQclear(PQexec(connection_, "ROLLBACK"));
  }

 private:
  PGconn* connection_;
  std::unordered_map<std::string, PreparedText> texts_;
  int prepared_ = 0;
};

PostgresDatabase::PostgresDatabase(std::string url, std::size_t maxConnections)
    : url_(std::move(url)),
      pool_(
          [this]() -> std::unique_ptr<PooledConnection> {
            try {
              return std::make_unique<PostgresConnection>(url_);
            } catch (const StoreError& error) {
              // The server is away for now: the caller answers busy and the next call tries
              // again.
              throw StoreError(StoreError::Kind::Busy, error.what());
            }
          },
          maxConnections, std::make_unique<PostgresConnection>(url_)) {}

PostgresDatabase::~PostgresDatabase() = default;

const Dialect& PostgresDatabase::postgresDialect() {
  static const Dialect dialect{"postgresql", false, kPrelude};
  return dialect;
}

const Dialect& PostgresDatabase::dialect() const { return postgresDialect(); }

bool PostgresDatabase::isUrl(std::string_view text) {
  return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

std::string PostgresDatabase::displayUrl(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return "the database";
  const auto at = url.find('@', scheme + 3);
  const auto slash = url.find('/', scheme + 3);
  if (at == std::string_view::npos || (slash != std::string_view::npos && slash < at)) {
    return std::string(url.substr(0, url.find('?')));
  }
  const auto colon = url.find(':', scheme + 3);
  std::string shown(url.substr(0, colon != std::string_view::npos && colon < at ? colon : at));
  if (colon != std::string_view::npos && colon < at) shown += ":***";
  const auto rest = url.substr(at);
  shown += rest.substr(0, rest.find('?'));
  return shown;
}

ConnectionLease PostgresDatabase::connect() { return pool_.lease(); }

}  // namespace lx::store
