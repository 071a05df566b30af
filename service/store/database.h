// The storage interface that handlers and repositories use: a database hands out connections,
// a connection prepares statements with bound parameters and runs transactions, a statement
// yields rows. SQLite implements it today; a PostgreSQL implementation plugs in behind the same
// classes. SQL uses `?` placeholders, is written as SQLite reads it (the PostgreSQL connection
// translates the little that differs) and stays inside service/store/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace lx::store {

class StoreError : public std::runtime_error {
 public:
  // Invalid: a value the store cannot hold (a NUL character in a text).
  enum class Kind { Other, Constraint, Busy, Invalid };
  StoreError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The differences between SQL dialects that repositories must respect.
struct Dialect {
  std::string_view name;  // "sqlite", "postgresql"
  // The inventory search narrows by the trigram table game_account_search (SQLite); without
  // it, trigram indexes on the searched columns serve LIKE itself (PostgreSQL).
  bool searchTable;
  // Statements run before the migrations at every start (each idempotent): what the schema
  // needs of the store beyond its own tables.
  std::span<const std::string_view> schemaPrelude = {};
};

// A value bound to a `?` placeholder.
using Param = std::variant<std::nullptr_t, std::int64_t, double, std::string_view>;

// What a backend implements for one prepared statement.
class StatementBackend {
 public:
  virtual ~StatementBackend() = default;
  virtual void bind(int index, const Param& value) = 0;  // index counts from 1
  virtual bool step() = 0;                               // true while a row is available
  virtual bool isNull(int column) const = 0;             // columns count from 0
  virtual std::int64_t integer(int column) const = 0;
  virtual double real(int column) const = 0;
  virtual std::string text(int column) const = 0;
  virtual std::int64_t changes() const = 0;  // rows changed by a completed write
};

// The current row of a statement.
class Row {
 public:
  explicit Row(const StatementBackend& backend) : backend_(backend) {}
  bool isNull(int column) const { return backend_.isNull(column); }
  std::int64_t integer(int column) const { return backend_.integer(column); }
  bool boolean(int column) const { return backend_.integer(column) != 0; }
  double real(int column) const { return backend_.real(column); }
  std::string text(int column) const { return backend_.text(column); }
  std::optional<std::string> optionalText(int column) const {
    return isNull(column) ? std::nullopt : std::optional(text(column));
  }
  std::optional<std::int64_t> optionalInteger(int column) const {
    return isNull(column) ? std::nullopt : std::optional(integer(column));
  }

 private:
  const StatementBackend& backend_;
};

class Statement {
 public:
  explicit Statement(std::unique_ptr<StatementBackend> backend) : backend_(std::move(backend)) {}

  // Binds the arguments to the placeholders in order, from the first.
  template <typename... Args>
  Statement& bind(const Args&... args) {
    int index = 0;
    (backend_->bind(++index, toParam(args)), ...);
    (void)index;
    return *this;
  }
  Statement& bindAt(int index, const Param& value) {
    backend_->bind(index, value);
    return *this;
  }

  bool next() { return backend_->step(); }  // advances to the next row
  Row row() const { return Row(*backend_); }
  // Runs a writing statement to its end and returns the number of rows it changed.
  std::int64_t run() {
    while (backend_->step()) {
    }
    return backend_->changes();
  }

  template <typename T>
  static Param toParam(const T& value) {
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
      return nullptr;
    } else if constexpr (std::is_same_v<T, bool>) {
      return std::int64_t{value ? 1 : 0};
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<std::int64_t>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
      return static_cast<double>(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return std::string_view(value);
    } else {
      // std::optional of any of the above: absent binds NULL.
      return value ? toParam(*value) : Param{nullptr};
    }
  }

 private:
  std::unique_ptr<StatementBackend> backend_;
};

enum class TransactionMode {
  Read,   // a consistent snapshot for several reads
  Write,  // takes the write lock at the start, so it never fails half-way on a lock upgrade
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Statement prepare(std::string_view sql) = 0;
  // Runs several statements without parameters (schema migrations).
  virtual void executeScript(std::string_view sql) = 0;
  virtual const Dialect& dialect() const = 0;

  template <typename... Args>
  std::int64_t execute(std::string_view sql, const Args&... args) {
    return prepare(sql).bind(args...).run();
  }

 protected:
  friend class Transaction;
  virtual void begin(TransactionMode mode) = 0;
  virtual void commit() = 0;
  virtual void rollback() noexcept = 0;
};

// Rolls back on destruction unless committed; one per writing request.
class Transaction {
 public:
  explicit Transaction(Connection& connection, TransactionMode mode = TransactionMode::Write)
      : connection_(connection) {
    connection_.begin(mode);
  }
  ~Transaction() {
    if (open_) connection_.rollback();
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit() {
    connection_.commit();
    open_ = false;
  }

 private:
  Connection& connection_;
  bool open_ = true;
};

// A connection borrowed from the database; it goes back to the pool when the lease ends.
using ConnectionLease = std::unique_ptr<Connection, std::function<void(Connection*)>>;

class Database {
 public:
  virtual ~Database() = default;
  // Waits for a free connection when all are in use.
  virtual ConnectionLease connect() = 0;
  virtual const Dialect& dialect() const = 0;
};

}  // namespace lx::store
