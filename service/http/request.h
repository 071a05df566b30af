// What a handler receives: the request's method, decoded path, path parameters, query, headers,
// body (already checked against the route's size and content-type rules) and request id.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "http/query_string.h"
#include "http/reply.h"

namespace lx::http {

using PathParams = std::vector<std::pair<std::string, std::string>>;

// What the server has read of a request before its body.
struct RequestHead {
  std::string method;         // as sent: GET, HEAD, POST, …
  std::string target;         // as sent, the query included
  std::string path;           // percent-decoded, without the query
  std::string remoteAddress;  // the peer's IP address
  HeaderList headers;         // in the order received; names are compared without case
};

class Request {
 public:
  Request(RequestHead head, std::string requestId, PathParams params, std::string body);

  const std::string& method() const;
  const std::string& path() const;  // percent-decoded, without the query
  const std::string& requestId() const { return requestId_; }
  const std::string& remoteAddress() const;

  // A `{name}` segment of the route's pattern.
  const std::string& param(std::string_view name) const;
  // The first value of a plain query parameter, or every value of a list (`status[]=a&status[]=b`
  // and plain `status=…` pairs alike); the whole query, nested members included, through
  // `queryString()`.
  std::optional<std::string> query(std::string_view name) const;
  std::vector<std::string> queryAll(std::string_view name) const;
  const QueryString& queryString() const;
  // The first header of that name (any case).
  std::optional<std::string> header(std::string_view name) const;

  const std::string& body() const { return body_; }
  // The body parsed as JSON; throws ApiError INVALID_JSON when it is not.
  const nlohmann::json& json() const;

  // Headers added to whatever this request is answered with, errors included (cookies).
  void addResponseHeader(std::string name, std::string value);
  const HeaderList& responseHeaders() const { return responseHeaders_; }

  // Values that middleware attaches for the handler (the signed-in caller), one per type.
  template <typename T>
  void attach(std::shared_ptr<T> value) {
    attachments_[std::type_index(typeid(T))] = std::move(value);
  }
  template <typename T>
  T* attached() const {
    const auto it = attachments_.find(std::type_index(typeid(T)));
    return it == attachments_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  RequestHead head_;
  std::string requestId_;
  PathParams params_;
  std::string body_;
  mutable std::optional<nlohmann::json> json_;
  mutable std::optional<QueryString> query_;
  HeaderList responseHeaders_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> attachments_;
};

}  // namespace lx::http
