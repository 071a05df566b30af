/*
 * Pins down the text the store builds or rewrites: LIKE patterns, SQL translated for PostgreSQL,
 * the connection URL as it is displayed, and the ORDER BY clause of a list. Expected texts are
 * compared whole, so a change in spacing or clause order fails a test as much as a change in
 * meaning. Only the test of literal matching opens a database, because escaping is right only when
 * the LIKE of a real store reads it back.
 */
#include <gtest/gtest.h>

#include "store/list_sql.h"
#include "store/postgres_database.h"
#include "store/postgres_sql.h"
#include "store/sql_text.h"
#include "tests/test_database.h"

namespace lx::store {
namespace {

TEST(SqlTextTest, EscapesLikeWildcards) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},     {"100%", "100\\%"}, {"a_b", "a\\_b"},           {"C:\\x", "C:\\\\x"},
      {"%_\\", "\\%\\_\\\\"}, {"", ""},           {"区服_1%", "区服\\_1\\%"},
  };
  for (const auto& [text, escaped] : cases) {
    EXPECT_EQ(escapeLike(text), escaped) << text;
  }
  // The helpers add their own wildcards after escaping: in %5\%% the outer percent signs match
  // anything and the middle one is literal.
  EXPECT_EQ(likeContains("5%"), "%5\\%%");
  EXPECT_EQ(likePrefix("a_"), "a\\_%");
}

TEST(SqlTextTest, EscapedPatternsMatchLiterallyInTheStore) {
  testing::TempDir dir;
  const auto database = testing::openTestDatabase(dir);
  auto connection = database->connect();
  connection->executeScript("CREATE TABLE names (name TEXT NOT NULL)");
  // The names come in near pairs that an unescaped pattern would confuse: searching 100% would
  // also find "1000 正品", and a_b would also find "axb".
  for (const char* name : {"100% 正品", "1000 正品", "a_b", "axb", "back\\slash", "Zeta Ä"}) {
    connection->execute("INSERT INTO names (name) VALUES (?)", name);
  }
  auto matches = [&](std::string_view search) {
    std::vector<std::string> names;
    // LIKE in SQLite has no escape character unless the statement names one, so the clause must
    // follow the pattern for the added backslashes to count.
    auto query = connection->prepare("SELECT name FROM names WHERE name LIKE ? " +
                                     std::string(kLikeEscapeClause) + " ORDER BY name");
    query.bind(likeContains(search));
    while (query.next()) names.push_back(query.row().text(0));
    return names;
  };
  EXPECT_EQ(matches("100%"), std::vector<std::string>{"100% 正品"});
  EXPECT_EQ(matches("a_b"), std::vector<std::string>{"a_b"});
  EXPECT_EQ(matches("\\"), std::vector<std::string>{"back\\slash"});
  EXPECT_EQ(matches("正品").size(), 2u);
  // Both stores fold the case of ASCII letters only.
  EXPECT_EQ(matches("zETA"), std::vector<std::string>{"Zeta Ä"});
  EXPECT_TRUE(matches("ä").empty());
}

TEST(SqlTextTest, StatementsAndSchemasReadTheSameOnPostgresql) {
  // Of the eight question marks four are placeholders, numbered $1 to $4 from left to right; those
  // in quotes and comments stay. LIKE becomes ILIKE to keep ignoring case, while the column named
  // likes is left alone.
  const auto statement = postgresStatement(
      "SELECT '?', \"a?\" FROM t -- what?\n WHERE name LIKE ? AND likes = ? /* ? */ AND x IN (?, "
      "?)");
  EXPECT_EQ(statement.sql,
            "SELECT '?', \"a?\" FROM t -- what?\n WHERE name ILIKE $1 AND likes = $2 /* ? */ AND x "
            "IN ($3, $4)");
  EXPECT_EQ(statement.parameterCount, 4);

  // TEXT columns get the bytewise "C" collation, which makes an explicit COLLATE BINARY redundant,
  // so it is dropped. A NOCASE index column becomes lower(code), and the quoted default 'TEXT'
  // must survive the type rewriting.
  EXPECT_EQ(postgresSchema("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER NOT NULL, r REAL,"
                           " u TEXT NOT NULL COLLATE BINARY UNIQUE, note TEXT DEFAULT 'TEXT',"
                           " d INTEGER GENERATED ALWAYS AS (CAST(x AS INTEGER)) STORED);"
                           " CREATE UNIQUE INDEX c ON t (id, code COLLATE NOCASE)"),
            "CREATE TABLE t (id TEXT COLLATE \"C\" PRIMARY KEY, n BIGINT NOT NULL, r DOUBLE "
            "PRECISION, u TEXT COLLATE \"C\" NOT NULL UNIQUE, note TEXT COLLATE \"C\" DEFAULT "
            "'TEXT', d BIGINT GENERATED ALWAYS AS (CAST(x AS BIGINT)) STORED); CREATE UNIQUE INDEX "
            "c ON t (id, lower(code))");
}

TEST(SqlTextTest, TheLogNeverShowsTheDatabasePassword) {
  // The query string is cut off whole, since it too can carry a password, as the third case shows;
  // the user name stays readable.
  const std::pair<std::string, std::string> cases[] = {
      {"postgresql://lx:s3cret@db:5432/shop?sslmode=require", "postgresql://lx:***@db:5432/shop"},
      {"postgresql://lx@db/shop", "postgresql://lx@db/shop"},
      {"postgres://db/shop?password=s3cret", "postgres://db/shop"},
      {"postgresql://lx:s3cret@db", "postgresql://lx:***@db"},
  };
  for (const auto& [url, shown] : cases) {
    EXPECT_EQ(PostgresDatabase::displayUrl(url), shown) << url;
  }
}

TEST(SqlTextTest, ListColumnsOnlyKnowTheirNames) {
  const ListColumns list({.sort = {{"createdAt", "created_at"}, {"price", "sale_price_cents"}},
                          .defaultOrder = "created_at"});
  const auto orderBy = [&](std::optional<std::string> name, SortDirection direction) {
    ListParams params;
    params.sortBy = std::move(name);
    params.direction = direction;
    return ListSql::orderBy(list, params);
  };
  // NULL ranks lowest in both directions, so it comes last here and first when ascending. The
  // trailing id settles ties, so rows with equal prices keep a fixed order.
  EXPECT_EQ(orderBy("price", SortDirection::Descending),
            "ORDER BY sale_price_cents DESC NULLS LAST, id");
  EXPECT_EQ(orderBy("createdAt", SortDirection::Ascending),
            "ORDER BY created_at ASC NULLS FIRST, id");
  // A name that is not in the list is never pasted: the list's own order applies.
  EXPECT_EQ(orderBy("name; DROP TABLE x", SortDirection::Ascending), "ORDER BY created_at");
  // Lookup goes by the request's name, not the column's: createdAt is known, created_at is not.
  EXPECT_EQ(ListSql::sortColumn(list, "created_at"), std::nullopt);
  EXPECT_TRUE(list.sorts("price"));
  EXPECT_FALSE(list.sorts("sale_price_cents"));
}

}  // namespace
}  // namespace lx::store
