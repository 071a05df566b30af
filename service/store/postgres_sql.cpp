#include "store/postgres_sql.h"

#include <cctype>
#include <functional>

namespace lx::store {

namespace {

bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool sameWord(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  const bool startsWord = at == 0 || !wordChar(text[at - 1]);
  const bool endsWord = at + word.size() == text.size() || !wordChar(text[at + word.size()]);
  return startsWord && endsWord;
}

// Walks `sql`, copying quoted texts, quoted names and comments as they are and handing every
// other position to `code`, which appends what it read and returns how many characters it took
// (0: copy one character).
std::string rewrite(std::string_view sql,
                    const std::function<std::size_t(std::size_t, std::string&)>& code) {
  std::string out;
  out.reserve(sql.size() + 16);
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      const std::size_t end = sql.find(c, i + 1);
      const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
      out.append(sql.substr(i, stop - i));
      i = stop;  // a doubled quote inside reads as two quoted parts: the same text
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const std::size_t end = sql.find('\n', i);
      const std::size_t stop = end == std::string_view::npos ? sql.size() : end;
      out.append(sql.substr(i, stop - i));
      i = stop;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 2;
      out.append(sql.substr(i, stop - i));
      i = stop;
    } else if (const std::size_t taken = code(i, out); taken > 0) {
      i += taken;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

PostgresStatementText postgresStatement(std::string_view sql) {
  PostgresStatementText result;
  result.sql = rewrite(sql, [&](std::size_t i, std::string& out) -> std::size_t {
    if (sql[i] == '?') {
      out += '$' + std::to_string(++result.parameterCount);
      return 1;
    }
    if (sameWord(sql, i, "LIKE")) {
      out += "ILIKE";
      return 4;
    }
    return 0;
  });
  return result;
}

std::string postgresSchema(std::string_view sql) {
  return rewrite(sql, [&](std::size_t i, std::string& out) -> std::size_t {
    if (sameWord(sql, i, "INTEGER")) {
      out += "BIGINT";
      return 7;
    }
    if (sameWord(sql, i, "REAL")) {
      out += "DOUBLE PRECISION";
      return 4;
    }
    if (sameWord(sql, i, "TEXT")) {
      // A cast keeps its plain type: CAST(x AS TEXT).
      const bool cast = out.size() >= 3 && out.compare(out.size() - 3, 3, "AS ") == 0;
      out += cast ? "TEXT" : "TEXT COLLATE \"C\"";
      return 4;
    }
    if (sameWord(sql, i, "COLLATE")) {
      std::size_t next = i + 7;
      while (next < sql.size() && sql[next] == ' ') ++next;
      if (sameWord(sql, next, "BINARY")) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return next + 6 - i;
      }
      if (sameWord(sql, next, "NOCASE")) {
        // `name COLLATE NOCASE` → `lower(name)`: the column name was the last word copied.
        while (!out.empty() && out.back() == ' ') out.pop_back();
        std::size_t start = out.size();
        while (start > 0 && wordChar(out[start - 1])) --start;
        const std::string column = out.substr(start);
        out.resize(start);
        out += "lower(" + column + ")";
        return next + 6 - i;
      }
    }
    return 0;
  });
}

}  // namespace lx::store
