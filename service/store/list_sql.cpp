/*
 * Turns a list request into SQL text and separately bound values. Conditions gathers clauses and
 * their parameters side by side, ListSql fills it by looking up request names in the list's fixed
 * columns, and countRows and selectRows put the pieces together and bind them. The count and the
 * page can share one Conditions object, so both see the same filter.
 */
#include "store/list_sql.h"

#include "store/sql_text.h"

namespace lx::store {

namespace {

// Text comes back as a view into `value`, so the owned parameter must outlive the use of the
// result.
Param asParam(const OwnedParam& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const auto* text = std::get_if<std::string>(&value)) return std::string_view(*text);
  return nullptr;
}

}  // namespace

// where() and bindTo() both walk in insertion order, so `params` must hold exactly one value per
// placeholder in `sql`; one too few shifts all later values.
Conditions& Conditions::add(std::string sql, std::vector<OwnedParam> params) {
  clauses_.push_back(std::move(sql));
  for (auto& param : params) params_.push_back(std::move(param));
  return *this;
}

Conditions& Conditions::equals(std::string_view column, OwnedParam value) {
  std::string sql(column);
  sql.append(" = ?");
  return add(std::move(sql), {std::move(value)});
}

Conditions& Conditions::in(std::string_view column, const std::vector<std::string>& values) {
  // A filter that accepts no value must match no row; leaving the clause out would match all of
  // them.
  if (values.empty()) return add("1 = 0");
  std::string sql(column);
  sql.append(" IN (");
  std::vector<OwnedParam> params;
  for (std::size_t i = 0; i < values.size(); ++i) {
    sql.append(i == 0 ? "?" : ", ?");
    params.emplace_back(values[i]);
  }
  sql.append(")");
  return add(std::move(sql), std::move(params));
}

Conditions& Conditions::contains(const std::vector<std::string_view>& columns,
                                 std::string_view text) {
  if (text.empty() || columns.empty()) return *this;
  // The parentheses keep the ORs together, because where() joins this clause to others with AND,
  // which binds tighter.
  std::string sql = "(";
  std::vector<OwnedParam> params;
  const std::string pattern = likeContains(text);
  for (const auto column : columns) {
    if (!params.empty()) sql.append(" OR ");
    sql.append(column).append(" LIKE ? ").append(kLikeEscapeClause);
    params.emplace_back(pattern);
  }
  sql.append(")");
  return add(std::move(sql), std::move(params));
}

std::string Conditions::where() const {
  std::string sql;
  for (const auto& clause : clauses_) {
    sql += sql.empty() ? " WHERE " : " AND ";
    sql += clause;
  }
  return sql;
}

// With three parameters and firstIndex 1, the values go to 1, 2 and 3 and the result is 4.
int Conditions::bindTo(Statement& statement, int firstIndex) const {
  int index = firstIndex;
  for (const auto& param : params_) statement.bindAt(index++, asParam(param));
  return index;
}

std::optional<std::string_view> ListSql::column(const ListColumns::Names& names,
                                                std::string_view name) {
  for (const auto& [key, column] : names) {
    if (key == name) return column;
  }
  return std::nullopt;
}

std::optional<std::string_view> ListSql::sortColumn(const ListColumns& list,
                                                    std::string_view name) {
  return column(list.definition_.sort, name);
}

Conditions ListSql::conditions(const ListColumns& list, const ListParams& params) {
  const auto& definition = list.definition_;
  Conditions conditions;
  for (const auto& [name, values] : params.anyOf) {
    // The SQL gets the column from the definition, not the name from the request.
    if (const auto found = column(definition.filters, name)) conditions.in(*found, values);
  }
  for (const auto& [name, wanted] : params.flags) {
    if (const auto found = column(definition.flags, name)) {
      conditions.equals(*found, std::int64_t{wanted ? 1 : 0});
    }
  }
  conditions.contains(definition.search, params.keyword);
  return conditions;
}

std::string ListSql::orderBy(const ListColumns& list, const ListParams& params) {
  const auto& definition = list.definition_;
  // An unknown sort name is treated like a missing one: the default order applies and the
  // direction is ignored.
  const auto found = params.sortBy ? column(definition.sort, *params.sortBy) : std::nullopt;
  if (!found) return "ORDER BY " + std::string(definition.defaultOrder);
  std::string clause = "ORDER BY " + std::string(*found);
  // Empty values first going up, last going down, on every store (SQLite's own order).
  clause += params.direction == SortDirection::Descending ? " DESC NULLS LAST" : " ASC NULLS FIRST";
  // The tie break is added as written, so a descending sort does not reverse it.
  if (!definition.tieBreak.empty()) clause += ", " + std::string(definition.tieBreak);
  return clause;
}

std::int64_t countRows(Connection& connection, std::string_view from,
                       const Conditions& conditions) {
  std::string sql = "SELECT COUNT(*) ";
  sql.append(from).append(conditions.where());
  auto statement = connection.prepare(sql);
  conditions.bindTo(statement);
  return statement.next() ? statement.row().integer(0) : 0;
}

Statement selectRows(Connection& connection, std::string_view select, std::string_view from,
                     const Conditions& conditions, std::string_view orderBy,
                     const PageWindow* page) {
  std::string sql(select);
  sql.append(" ").append(from).append(conditions.where());
  if (!orderBy.empty()) sql.append(" ").append(orderBy);
  if (page != nullptr) sql.append(" LIMIT ? OFFSET ?");
  auto statement = connection.prepare(sql);
  // LIMIT and OFFSET follow the conditions in the text, so they take the next two indexes, such as
  // 4 and 5 after three parameters.
  const int next = conditions.bindTo(statement);
  if (page != nullptr) {
    statement.bindAt(next, page->limit);
    statement.bindAt(next + 1, page->offset);
  }
  return statement;
}

}  // namespace lx::store
