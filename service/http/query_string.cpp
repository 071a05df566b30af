/*
 * Breaks a raw query into decoded fields once, then answers lookups by scanning them in the order
 * sent. parse cuts at & and = before decoding, so encoded separators stay inside their key or
 * value, while splitKey sees decoded keys, so encoded brackets work like raw ones. value, list and
 * object each pick the fields whose path has the shape they serve.
 */
#include "http/query_string.h"

#include "http/api_error.h"

namespace lx::http {

namespace {

// -1 marks a character that is no hex digit, which decodeQueryComponent tests for before it
// combines two digits.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a decoded key `outer[a][b]` into its name and bracketed parts; a key whose brackets
// do not close stays a plain name.
QueryString::Field splitKey(std::string key) {
  QueryString::Field field;
  const auto open = key.find('[');
  if (open == std::string::npos || open == 0 || key.back() != ']') {
    field.name = std::move(key);
    return field;
  }
  std::vector<std::string> path;
  std::size_t position = open;
  while (position < key.size()) {
    if (key[position] != '[') break;
    const auto close = key.find(']', position);
    if (close == std::string::npos) break;
    path.push_back(key.substr(position + 1, close - position - 1));
    position = close + 1;
  }
  // Text left over after the last closed bracket, as in a[b]c], makes the whole key a plain name
  // with no path.
  if (position != key.size()) {
    field.name = std::move(key);
    return field;
  }
  field.name = key.substr(0, open);
  field.path = std::move(path);
  return field;
}

}  // namespace

std::string decodeQueryComponent(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      decoded += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      // Skips the two digits just used; with the loop's own step, %41 takes three characters and
      // yields A.
      i += 2;
    } else {
      decoded += c;
    }
  }
  return decoded;
}

QueryString QueryString::parse(std::string_view raw) {
  QueryString query;
  if (!raw.empty() && raw.front() == '?') raw.remove_prefix(1);
  while (!raw.empty()) {
    const auto amp = raw.find('&');
    const std::string_view pair = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
    if (pair.empty()) continue;
    // Only the first = separates, so a=b=c has the value b=c; a key without one keeps an empty
    // value.
    const auto equals = pair.find('=');
    std::string key = decodeQueryComponent(pair.substr(0, equals));
    if (key.empty()) continue;
    Field field = splitKey(std::move(key));
    if (equals != std::string_view::npos)
      field.value = decodeQueryComponent(pair.substr(equals + 1));
    query.fields_.push_back(std::move(field));
  }
  return query;
}

std::optional<std::string> QueryString::value(std::string_view name) const {
  const Field* found = nullptr;
  for (const auto& field : fields_) {
    // Nested and list fields do not count here: a=1&a[]=2 has the single plain value 1.
    if (field.name != name || !field.path.empty()) continue;
    // Answering with the first of two values while another step reads both would make the
    // rows, their count and their figures disagree.
    if (found != nullptr) {
      throw ApiError::validation("参数 " + std::string(name) + " 只能填写一个值");
    }
    found = &field;
  }
  if (found == nullptr) return std::nullopt;
  return found->value;
}

std::vector<std::string> QueryString::list(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& field : fields_) {
    const bool listed = field.path.size() == 1 && field.path.front().empty();
    if (field.name == name && (field.path.empty() || listed)) values.push_back(field.value);
  }
  return values;
}

std::map<std::string, std::string> QueryString::object(std::string_view name) const {
  std::map<std::string, std::string> members;
  for (const auto& field : fields_) {
    if (field.name == name && field.path.size() == 1 && !field.path.front().empty()) {
      // emplace leaves an existing member alone, so with f[x]=1&f[x]=2 the value stays 1.
      members.emplace(field.path.front(), field.value);
    }
  }
  return members;
}

}  // namespace lx::http
