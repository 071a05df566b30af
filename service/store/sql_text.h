// Helpers that keep caller input out of SQL text: LIKE patterns are bound as parameters with
// their wildcards escaped. (Names from requests, sort keys and filter fields, are looked up in
// the fixed lists of store::ListColumns instead of being pasted into SQL.)
#pragma once

#include <string>
#include <string_view>

namespace lx::store {

// Every pattern built below is meant for `column LIKE ? ESCAPE '\'`.
inline constexpr std::string_view kLikeEscapeClause = "ESCAPE '\\'";

// Escapes '%', '_' and the escape character itself so that `text` matches literally.
std::string escapeLike(std::string_view text);
// "%text%" and "text%" with `text` escaped.
std::string likeContains(std::string_view text);
std::string likePrefix(std::string_view text);

// A placeholder for each value of an IN list: "?, ?, ?".
std::string placeholders(std::size_t count);

}  // namespace lx::store
