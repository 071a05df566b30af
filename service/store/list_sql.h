// Building list queries from fixed SQL pieces and bound values: conditions joined by AND, each
// with its own parameters, a page window, and the count of all matching rows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/database.h"
#include "store/list_params.h"

namespace lx::store {

// A bound value that owns its text (conditions outlive the request's strings).
using OwnedParam = std::variant<std::nullptr_t, std::int64_t, std::string>;

class Conditions {
 public:
  // `sql` is a fixed condition with `?` placeholders for `params`, in order.
  Conditions& add(std::string sql, std::vector<OwnedParam> params = {});
  Conditions& equals(std::string_view column, OwnedParam value);
  // `column IN (?, …)`; an empty list matches nothing.
  Conditions& in(std::string_view column, const std::vector<std::string>& values);
  // Any of the columns contains `text` literally (LIKE with the wildcards escaped); empty
  // text adds nothing.
  Conditions& contains(const std::vector<std::string_view>& columns, std::string_view text);

  // "" or " WHERE a AND b …"
  std::string where() const;
  // Binds the parameters from `firstIndex`; returns the next free index.
  int bindTo(Statement& statement, int firstIndex = 1) const;

 private:
  std::vector<std::string> clauses_;
  std::vector<OwnedParam> params_;
};

// A list request (store/list_params.h) as SQL, with the columns of its list.
class ListSql {
 public:
  // The filters, flags and search of `params`; names the list does not have add nothing (the
  // reader of the request refused them already).
  static Conditions conditions(const ListColumns& list, const ListParams& params);
  // "ORDER BY <sort column> ASC|DESC, <tie break>" or "ORDER BY <default order>".
  static std::string orderBy(const ListColumns& list, const ListParams& params);
  // The column a sort name stands for.
  static std::optional<std::string_view> sortColumn(const ListColumns& list, std::string_view name);

 private:
  static std::optional<std::string_view> column(const ListColumns::Names& names,
                                                std::string_view name);
};

// SELECT COUNT(*) <from> <where>
std::int64_t countRows(Connection& connection, std::string_view from, const Conditions& conditions);
// <select> <from> <where> <orderBy> [LIMIT ? OFFSET ?], ready to step through.
Statement selectRows(Connection& connection, std::string_view select, std::string_view from,
                     const Conditions& conditions, std::string_view orderBy,
                     const PageWindow* page = nullptr);

}  // namespace lx::store
