// Building list queries from fixed SQL pieces and bound values: conditions joined by AND, each
// with its own parameters, a page window, and the count of all matching rows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/database.h"

namespace lx::store {

// A bound value that owns its text (conditions outlive the request's strings).
using OwnedParam = std::variant<std::nullptr_t, std::int64_t, std::string>;

struct PageWindow {
  std::int64_t limit = 20;
  std::int64_t offset = 0;
};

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

// SELECT COUNT(*) <from> <where>
std::int64_t countRows(Connection& connection, std::string_view from, const Conditions& conditions);
// <select> <from> <where> <orderBy> [LIMIT ? OFFSET ?], ready to step through.
Statement selectRows(Connection& connection, std::string_view select, std::string_view from,
                     const Conditions& conditions, std::string_view orderBy,
                     const PageWindow* page = nullptr);

}  // namespace lx::store
