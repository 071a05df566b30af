// SQL text lives in service/store/ only: handlers and everything else hand the store typed
// requests (store::ListParams, store::AccountFilter), so that a store on another database can
// replace the SQLite one without touching them. This test reads the service's sources and
// fails on a string literal outside service/store/ that holds SQL, and on an include of the
// store's SQL builders (store/list_sql.h, store/sql_text.h) from outside. Tests are exempt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef LX_REPO_DIR
#error "LX_REPO_DIR must name the repository (for the service sources)"
#endif

namespace lx {
namespace {

// The string literals of a C++ source (plain and raw), comments and character literals skipped.
std::vector<std::string> stringLiterals(const std::string& source) {
  std::vector<std::string> literals;
  std::size_t i = 0;
  const std::size_t n = source.size();
  while (i < n) {
    const char c = source[i];
    if (c == '/' && i + 1 < n && source[i + 1] == '/') {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '/' && i + 1 < n && source[i + 1] == '*') {
      i = source.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (c == 'R' && i + 1 < n && source[i + 1] == '"') {
      const std::size_t open = source.find('(', i + 2);
      if (open == std::string::npos) break;
      std::string close(1, ')');
      close.append(source, i + 2, open - i - 2).push_back('"');
      const std::size_t end = source.find(close, open + 1);
      if (end == std::string::npos) break;
      literals.push_back(source.substr(open + 1, end - open - 1));
      i = end + close.size();
    } else if (c == '"') {
      std::string text;
      ++i;
      while (i < n && source[i] != '"') {
        if (source[i] == '\\' && i + 1 < n) text += source[i++];
        text += source[i++];
      }
      literals.push_back(text);
      ++i;
    } else if (c == '\'') {
      // A digit separator (1'000) follows a digit; a character literal does not.
      if (i > 0 && std::isalnum(static_cast<unsigned char>(source[i - 1]))) {
        ++i;
        continue;
      }
      ++i;
      while (i < n && source[i] != '\'') i += source[i] == '\\' ? 2 : 1;
      ++i;
    } else {
      ++i;
    }
  }
  return literals;
}

bool looksLikeSql(const std::string& literal) {
  static const std::regex kSql(
      R"(\b(SELECT|INSERT\s+INTO|UPDATE\s+\w+\s+SET|DELETE\s+FROM|ORDER\s+BY|GROUP\s+BY|WHERE|JOIN|CREATE\s+(TABLE|INDEX|TRIGGER)|DROP\s+(TABLE|INDEX))\b|\bLIKE\s+\?|\bIN\s*\(\s*\?)");
  return std::regex_search(literal, kSql);
}

TEST(SqlInStoreOnlyTest, FindsSqlInLiteralsOnly) {
  struct Case {
    const char* source;
    bool sql;
  };
  const Case cases[] = {
      {R"c(auto q = "SELECT id FROM games";)c", true},
      {R"c(conditions.add("a.name LIKE ? ESCAPE '\\'");)c", true},
      {R"c(x.add("a.id IN (?, ?)", {a, b});)c", true},
      {R"c(return "ORDER BY " + column;)c", true},
      {R"c(auto q = R"x(UPDATE games SET name = ?)x";)c", true},
      {R"c("DELETE" "FROM")c", false},  // two literals, neither SQL on its own
      {R"c(// SELECT * FROM games WHERE id = ?)c", false},
      {R"c(/* ORDER BY name */ int n = 1'000'000;)c", false},
      {R"c(char quote = '"'; auto text = "select a game";)c", false},
      {R"c(throw ApiError::validation("不支持按该字段排序");)c", false},
      {R"c(request.query("sortBy"); auto where = "somewhere";)c", false},
  };
  for (const auto& [source, sql] : cases) {
    SCOPED_TRACE(source);
    bool found = false;
    for (const auto& literal : stringLiterals(source)) found = found || looksLikeSql(literal);
    EXPECT_EQ(found, sql);
  }
}

TEST(SqlInStoreOnlyTest, NoSqlOutsideTheStore) {
  const std::filesystem::path service = std::filesystem::path(LX_REPO_DIR) / "service";
  std::vector<std::string> offences;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(service)) {
    const auto& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) {
      continue;
    }
    const auto relative = std::filesystem::relative(path, service).generic_string();
    if (relative.starts_with("store/") || relative.starts_with("tests/")) continue;
    ++files;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (const auto& literal : stringLiterals(source)) {
      if (looksLikeSql(literal)) offences.push_back(relative + ": \"" + literal + "\"");
    }
    for (const char* header : {"store/list_sql.h", "store/sql_text.h"}) {
      if (source.find(std::string("#include \"") + header + "\"") != std::string::npos) {
        offences.push_back(relative + " includes " + header);
      }
    }
  }
  EXPECT_GT(files, 50u);
  for (const auto& offence : offences) ADD_FAILURE() << offence;
}

}  // namespace
}  // namespace lx
