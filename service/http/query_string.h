// The query of a request as the interface encodes it: pairs joined by `&`, values
// percent-encoded with `+` for a space, a list as one `name[]=…` pair per element and a nested
// object as `outer[inner]=…`. Brackets may arrive raw or percent-encoded (`%5B`, `%5D`).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lx::http {

// Percent-decoding with `+` as a space; a malformed escape is kept as it is.
std::string decodeQueryComponent(std::string_view text);

class QueryString {
 public:
  struct Field {
    std::string name;               // the part before the first bracket
    std::vector<std::string> path;  // the bracketed parts: {} for `a`, {""} for `a[]`, {"x"} …
    std::string value;
  };

  // `raw` is the text after '?' (a leading '?' is skipped).
  static QueryString parse(std::string_view raw);

  const std::vector<Field>& fields() const { return fields_; }
  // The value of the plain `name=…` pair; throws ApiError 400 when the pair is given twice.
  std::optional<std::string> value(std::string_view name) const;
  // Every value of `name[]=…` pairs, and of plain `name=…` pairs, in order.
  std::vector<std::string> list(std::string_view name) const;
  // The members of `name[inner]=…` pairs (the first value of each inner name).
  std::map<std::string, std::string> object(std::string_view name) const;

 private:
  std::vector<Field> fields_;
};

}  // namespace lx::http
