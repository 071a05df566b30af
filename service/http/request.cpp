/*
 * Gives a handler read access to one request and collects headers for its answer. The query and
 * the JSON body are parsed on first use and kept in mutable members, so later calls return the
 * same object. Those caches are filled without a lock, so one thread at a time may use a request.
 */
#include "http/request.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "common/bounded_json.h"
#include "http/api_error.h"

namespace lx::http {

namespace {

// The four-iterator std::equal also compares lengths, so a prefix does not match; unsigned char
// keeps tolower defined for bytes above 127.
bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

Request::Request(RequestHead head, std::string requestId, PathParams params, std::string body)
    : head_(std::move(head)),
      requestId_(std::move(requestId)),
      params_(std::move(params)),
      body_(std::move(body)) {}

const std::string& Request::method() const { return head_.method; }

const std::string& Request::path() const { return head_.path; }

const std::string& Request::remoteAddress() const { return head_.remoteAddress; }

const std::string& Request::param(std::string_view name) const {
  for (const auto& [key, value] : params_) {
    if (key == name) return value;
  }
  // A handler asking for a name its pattern lacks is a coding mistake, hence not an ApiError.
  throw std::logic_error("the route has no parameter {" + std::string(name) + "}");
}

const QueryString& Request::queryString() const {
  if (!query_) {
    const auto mark = head_.target.find('?');
    query_ =
        QueryString::parse(mark == std::string::npos ? std::string_view()
                                                     : std::string_view(head_.target).substr(mark));
  }
  return *query_;
}

std::optional<std::string> Request::query(std::string_view name) const {
  return queryString().value(name);
}

std::vector<std::string> Request::queryAll(std::string_view name) const {
  return queryString().list(name);
}

std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [key, value] : head_.headers) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

const nlohmann::json& Request::json() const {
  if (!json_) {
    nlohmann::json parsed;
    switch (parseBoundedJson(body_, parsed)) {
      case JsonRead::Parsed:
        break;
      case JsonRead::Invalid:
        throw ApiError::invalidJson();
      case JsonRead::TooDeep:
        throw ApiError::jsonTooDeep();
    }
    // Reached only after a successful parse: a bad body leaves json_ empty and throws again on the
    // next call.
    json_ = std::move(parsed);
  }
  return *json_;
}

void Request::addResponseHeader(std::string name, std::string value) {
  responseHeaders_.emplace_back(std::move(name), std::move(value));
}

}  // namespace lx::http
