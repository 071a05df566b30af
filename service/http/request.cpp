#include "http/request.h"

#include <httplib.h>

#include <stdexcept>

#include "http/api_error.h"

namespace lx::http {

Request::Request(const httplib::Request& raw, std::string requestId, PathParams params,
                 std::string body)
    : raw_(raw),
      requestId_(std::move(requestId)),
      params_(std::move(params)),
      body_(std::move(body)) {}

const std::string& Request::method() const { return raw_.method; }

const std::string& Request::path() const { return raw_.path; }

const std::string& Request::remoteAddress() const { return raw_.remote_addr; }

const std::string& Request::param(std::string_view name) const {
  for (const auto& [key, value] : params_) {
    if (key == name) return value;
  }
  throw std::logic_error("the route has no parameter {" + std::string(name) + "}");
}

std::optional<std::string> Request::query(std::string_view name) const {
  const auto it = raw_.params.find(std::string(name));
  if (it == raw_.params.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> Request::queryAll(std::string_view name) const {
  std::vector<std::string> values;
  const auto [first, last] = raw_.params.equal_range(std::string(name));
  for (auto it = first; it != last; ++it) values.push_back(it->second);
  return values;
}

std::optional<std::string> Request::header(std::string_view name) const {
  const std::string key(name);
  if (!raw_.has_header(key)) return std::nullopt;
  return raw_.get_header_value(key);
}

const nlohmann::json& Request::json() const {
  if (!json_) {
    auto parsed = nlohmann::json::parse(body_, nullptr, false);
    if (parsed.is_discarded()) throw ApiError::invalidJson();
    json_ = std::move(parsed);
  }
  return *json_;
}

void Request::addResponseHeader(std::string name, std::string value) {
  responseHeaders_.emplace_back(std::move(name), std::move(value));
}

}  // namespace lx::http
