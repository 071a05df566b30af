// The store's SQL is written once, in the dialect SQLite reads. PostgreSQL reads nearly all of
// it as it is; these two translations cover the rest, one for statements and one for the schema.
#pragma once

#include <string>
#include <string_view>

namespace lx::store {

struct PostgresStatementText {
  std::string sql;         // `?` numbered as $1, $2, …
  int parameterCount = 0;  // how many placeholders it has
};

// A statement for PostgreSQL: placeholders numbered, and LIKE read as ILIKE (SQLite's LIKE
// ignores the case of ASCII letters; on the "C"-collated columns ILIKE does exactly that).
// Quoted texts, quoted names and comments are copied untouched.
PostgresStatementText postgresStatement(std::string_view sql);

// A schema script for PostgreSQL: INTEGER is BIGINT (amounts in cents pass 2^31), REAL is
// DOUBLE PRECISION, every TEXT column compares and sorts by code point as SQLite's do
// (COLLATE "C"; SQLite's own COLLATE BINARY is that already), and `column COLLATE NOCASE` in an
// index becomes lower(column).
std::string postgresSchema(std::string_view sql);

}  // namespace lx::store
