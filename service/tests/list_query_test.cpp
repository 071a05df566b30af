// The list contract shared by every paged call: query decoding, paging bounds, sort keys,
// keyword escaping and filters.
#include <gtest/gtest.h>

#include <string>

#include "http/api_error.h"
#include "http/list_query.h"
#include "http/query_string.h"
#include "http/request.h"
#include "store/list_sql.h"
#include "store/sql_text.h"

namespace lx {
namespace {

using http::QueryString;

// A request whose target carries `query`.
struct FakeRequest {
  // An empty query leaves a target that ends in "?", which must read the same as having no
  // parameters.
  explicit FakeRequest(const std::string& query) {
    raw.target = "/api/v1/items?" + query;
    request = std::make_unique<http::Request>(raw, "req-1", http::PathParams{}, "");
  }
  // Declared before the request built from it, so it is destroyed after it.
  http::RequestHead raw;
  std::unique_ptr<http::Request> request;
};

// 0 means that no ApiError was thrown. Other exceptions pass through and fail the test instead of
// being taken for a refusal.
int statusOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const http::ApiError& error) {
    return error.status();
  }
  return 0;
}

TEST(QueryStringTest, ListsAndNestedMembersRawOrEncoded) {
  // Two spellings of one query: a space as "+" or %20, brackets raw or encoded, and hex digits in
  // either case. Both must decode to the same values.
  const char* encodings[] = {
      "status[]=a&status[]=b+c&attribute[x]=1&keyword=%E6%B8%B8+%25",
      "status%5B%5D=a&status%5b%5d=b%20c&attribute%5Bx%5D=1&keyword=%E6%B8%B8%20%25",
  };
  for (const char* raw : encodings) {
    SCOPED_TRACE(raw);
    const auto query = QueryString::parse(raw);
    EXPECT_EQ(query.list("status"), (std::vector<std::string>{"a", "b c"}));
    EXPECT_EQ(query.object("attribute"), (std::map<std::string, std::string>{{"x", "1"}}));
    EXPECT_EQ(query.value("keyword"), "游 %");
    // Bracketed names are not plain parameters: status[] is found through list() and attribute[x]
    // through object(), while value() sees neither.
    EXPECT_FALSE(query.value("status").has_value());
    EXPECT_FALSE(query.value("attribute").has_value());
  }
}

TEST(QueryStringTest, OddPairsStayPlainNames) {
  const auto query = QueryString::parse("?a=%zz&[x]=1&b[=2&c&&=3&d[y]z=4");
  EXPECT_EQ(query.value("a"), "%zz");  // a broken escape is kept
  EXPECT_EQ(query.value("[x]"), "1");
  EXPECT_EQ(query.value("b["), "2");
  // A name without "=" is present with an empty value, which differs from a missing one.
  EXPECT_EQ(query.value("c"), "");
  EXPECT_EQ(query.value("d[y]z"), "4");
  // Seven pieces lie between the "&" signs. The empty one and "=3", which has no name, are
  // dropped, and five fields remain.
  EXPECT_EQ(query.fields().size(), 5u);
}

TEST(QueryStringTest, APlainParameterGivenTwiceIsRefused) {
  const auto query = QueryString::parse("gameId=a&gameId=b&status=x&status[]=y");
  // Parsing accepts the repeated name; the refusal comes when it is read as a single value.
  EXPECT_EQ(statusOf([&] { (void)query.value("gameId"); }), 400);
  // Lists take any number of values, plain or bracketed.
  EXPECT_EQ(query.list("status"), (std::vector<std::string>{"x", "y"}));
  // status[] does not count as a second status, so the plain value can still be read.
  EXPECT_EQ(query.value("status"), "x");
}

TEST(ListQueryTest, PagingDefaultsAndBounds) {
  FakeRequest plain("");
  const auto list = http::readListRequest(*plain.request);
  EXPECT_EQ(list.page->limit, 20);
  EXPECT_EQ(list.page->offset, 0);
  EXPECT_FALSE(http::readOptionalPage(*plain.request).has_value());

  FakeRequest third("page=3&pageSize=500");
  // The offset is the rows of the pages before: (3 - 1) * 500 = 1000. 500 is also the largest size
  // accepted, as 501 is refused below.
  EXPECT_EQ(http::readListRequest(*third.request).page->offset, 1000);
  EXPECT_EQ(http::readListRequest(*third.request).page->limit, 500);
  // A size without a page number is enough to count as asking for a page.
  FakeRequest sizeOnly("pageSize=100");
  ASSERT_TRUE(http::readOptionalPage(*sizeOnly.request).has_value());
  EXPECT_EQ(http::readOptionalPage(*sizeOnly.request)->limit, 100);

  // Bad numbers are refused, not clamped or cut short: "20abc" does not pass as 20, and the
  // twenty-digit page, too large for 64 bits, does not wrap around.
  for (const char* bad : {"page=0", "page=-1", "page=1.5", "page=x", "pageSize=0", "pageSize=501",
                          "pageSize=20abc", "page=99999999999999999999"}) {
    SCOPED_TRACE(bad);
    FakeRequest request(bad);
    EXPECT_EQ(statusOf([&] { http::readListRequest(*request.request); }), 400);
  }
}

// The request names a sort of the list; only the store turns the name into its column.
TEST(ListQueryTest, SortKeysComeFromTheFixedList) {
  const store::ListColumns columns(
      {.sort = {{"name", "u.display_name"}, {"createdAt", "created_at"}}, .defaultOrder = "name"});
  FakeRequest sorted("sortBy=createdAt&sortOrder=desc");
  const auto params = http::readListRequest(*sorted.request, &columns);
  EXPECT_EQ(params.sortBy, "createdAt");
  EXPECT_EQ(params.direction, store::SortDirection::Descending);
  // The id at the end settles ties, so rows with equal times keep one order from page to page.
  EXPECT_EQ(store::ListSql::orderBy(columns, params), "ORDER BY created_at DESC NULLS LAST, id");
  // A direction without a sort name does not touch the default order.
  FakeRequest unsorted("sortOrder=asc");
  EXPECT_EQ(store::ListSql::orderBy(columns, http::readListRequest(*unsorted.request, &columns)),
            "ORDER BY name");
  // u.display_name is the column behind a listed sort and is still refused, because requests may
  // use names and not columns.
  for (const char* bad :
       {"sortBy=password_hash", "sortBy=name;DROP", "sortOrder=up", "sortBy=u.display_name"}) {
    SCOPED_TRACE(bad);
    FakeRequest request(bad);
    EXPECT_EQ(statusOf([&] { http::readListRequest(*request.request, &columns); }), 400);
  }
  // Without a column list there is nothing to sort by, so even a plausible name is refused.
  FakeRequest unsortable("sortBy=name");
  EXPECT_EQ(statusOf([&] { http::readListRequest(*unsortable.request); }), 400);
}

TEST(ListQueryTest, KeywordAndFiltersBecomeBoundConditions) {
  const store::ListColumns columns(
      {.filters = {{"type", "type"}}, .flags = {{"enabled", "enabled"}}, .search = {"label"}});
  // The keyword decodes to " 50%_off " and loses its outer spaces. The password parameter is no
  // declared filter and is dropped without an error, unlike an unknown sort name.
  FakeRequest request("q=+50%25_off+&type[]=a&type[]=b&password=x&enabled=true");
  const auto params = http::readList(*request.request, columns);
  EXPECT_EQ(params.keyword, "50%_off");
  EXPECT_EQ(params.anyOf, (std::map<std::string, std::vector<std::string>>{{"type", {"a", "b"}}}));
  EXPECT_EQ(params.flags, (std::map<std::string, bool>{{"enabled", true}}));
  // Request values stay out of the SQL text: each becomes a "?", so the two types need two of
  // them. Filters come first, then flags, then the keyword search.
  EXPECT_EQ(store::ListSql::conditions(columns, params).where(),
            " WHERE type IN (?, ?) AND enabled = ? AND (label LIKE ? ESCAPE '\\')");
  // "%" and "_" are wildcards in LIKE. Escaped, they match themselves; otherwise "50%_off" would
  // also find "50 and 9 off".
  EXPECT_EQ(store::likeContains("50%_off"), "%50\\%\\_off%");
  EXPECT_EQ(params.page->limit, 20);

  // A reference list answers every row unless a page is asked for.
  EXPECT_FALSE(http::readList(*request.request, columns, true).page.has_value());
  FakeRequest paged("pageSize=5");
  EXPECT_EQ(http::readList(*paged.request, columns, true).page->limit, 5);

  // A declared flag with an unreadable value is refused and not ignored, which would silently
  // widen the list.
  FakeRequest badFlag("enabled=yes");
  EXPECT_EQ(statusOf([&] { http::readList(*badFlag.request, columns); }), 400);
}

TEST(ListQueryTest, AnswerAlwaysCarriesATotal) {
  // The total counts the rows of the whole list, here 7, and not the 2 on this page.
  const auto answer = http::listAnswer(nlohmann::json::array({1, 2}), 7);
  EXPECT_EQ(answer["total"], 7);
  EXPECT_EQ(answer["items"].size(), 2u);
  // Null items and a negative total become an empty array and 0, so callers can read both members
  // without checking.
  EXPECT_EQ(http::listAnswer(nlohmann::json(), -1),
            (nlohmann::json{{"items", nlohmann::json::array()}, {"total", 0}}));
}

}  // namespace
}  // namespace lx
