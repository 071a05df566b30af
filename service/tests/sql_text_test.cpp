#include <gtest/gtest.h>

#include "store/list_sql.h"
#include "store/sql_text.h"
#include "store/sqlite_database.h"
#include "tests/test_support.h"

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
  EXPECT_EQ(likeContains("5%"), "%5\\%%");
  EXPECT_EQ(likePrefix("a_"), "a\\_%");
}

TEST(SqlTextTest, EscapedPatternsMatchLiterallyInTheStore) {
  testing::TempDir dir;
  SqliteDatabase database(dir.path() / "store.db", 1);
  auto connection = database.connect();
  connection->executeScript("CREATE TABLE names (name TEXT NOT NULL)");
  for (const char* name : {"100% 正品", "1000 正品", "a_b", "axb", "back\\slash"}) {
    connection->execute("INSERT INTO names (name) VALUES (?)", name);
  }
  auto matches = [&](std::string_view search) {
    std::vector<std::string> names;
    auto query = connection->prepare("SELECT name FROM names WHERE name " +
                                     std::string(connection->dialect().caseInsensitiveLike) +
                                     " ? " + std::string(kLikeEscapeClause) + " ORDER BY name");
    query.bind(likeContains(search));
    while (query.next()) names.push_back(query.row().text(0));
    return names;
  };
  EXPECT_EQ(matches("100%"), std::vector<std::string>{"100% 正品"});
  EXPECT_EQ(matches("a_b"), std::vector<std::string>{"a_b"});
  EXPECT_EQ(matches("\\"), std::vector<std::string>{"back\\slash"});
  EXPECT_EQ(matches("正品").size(), 2u);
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
  EXPECT_EQ(orderBy("price", SortDirection::Descending), "ORDER BY sale_price_cents DESC, id");
  EXPECT_EQ(orderBy("createdAt", SortDirection::Ascending), "ORDER BY created_at ASC, id");
  // A name that is not in the list is never pasted: the list's own order applies.
  EXPECT_EQ(orderBy("name; DROP TABLE x", SortDirection::Ascending), "ORDER BY created_at");
  EXPECT_EQ(ListSql::sortColumn(list, "created_at"), std::nullopt);
  EXPECT_TRUE(list.sorts("price"));
  EXPECT_FALSE(list.sorts("sale_price_cents"));
}

}  // namespace
}  // namespace lx::store
