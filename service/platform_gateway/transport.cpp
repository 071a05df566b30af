/*
 * Turns an HttpCall into one blocking cpp-httplib request and its outcome into an HttpAnswer. The
 * address is split first because the client is built from the origin while the verb takes only the
 * path and query. Failures of the address, the method or the connection are not thrown: they come
 * back with `answered` false and a message in `error`, so callers check that flag before they look
 * at `status`.
 */
#include "platform_gateway/transport.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace lx::platform_gateway {

namespace {

// "http://host:port" and "/path?query" of an absolute address; false when it is not one.
bool splitUrl(const std::string& url, std::string& origin, std::string& target) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  const auto path = url.find('/', scheme + 3);
  origin = url.substr(0, path);
  target = path == std::string::npos ? "/" : url.substr(path);
  return true;
}

}  // namespace

bool sameHeaderName(std::string_view a, std::string_view b) {
  // The characters are taken as unsigned because std::tolower is undefined for negative values.
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string HttpAnswer::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameHeaderName(key, name)) return value;
  }
  return {};
}

HttpAnswer DirectTransport::send(const HttpCall& call) {
  HttpAnswer answer;
  std::string origin;
  std::string target;
  if (!splitUrl(call.url, origin, target)) {
    answer.error = "平台地址无效";
    return answer;
  }
  httplib::Client client(origin);
  // httplib takes whole seconds and the remaining microseconds: 1500 ms becomes 1 and 500000.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(call.timeout);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(call.timeout - seconds);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(seconds.count(), micros.count());
  client.set_write_timeout(seconds.count(), micros.count());
  httplib::Headers headers;
  for (const auto& [name, value] : call.headers) headers.emplace(name, value);
  httplib::Result result{nullptr, httplib::Error::Unknown};
  if (call.method == "GET") {
    result = client.Get(target, headers);
  } else if (call.method == "POST") {
    result = client.Post(target, headers, call.body, call.contentType);
  } else if (call.method == "PUT") {
    result = client.Put(target, headers, call.body, call.contentType);
  } else {
    answer.error = "不支持的请求方法 " + call.method;
    return answer;
  }
  if (!result) {
    switch (result.error()) {
      case httplib::Error::Connection:
        answer.error = "无法连接平台";
        break;
      case httplib::Error::Read:
      case httplib::Error::ConnectionTimeout:
        answer.error = "未收到平台响应";
        break;
      default:
        answer.error = "平台请求失败：" + httplib::to_string(result.error());
    }
    return answer;
  }
  // Any HTTP status counts as answered, a 500 too; judging it is left to the caller.
  answer.answered = true;
  answer.status = result->status;
  answer.body = result->body;
  for (const auto& [name, value] : result->headers) answer.headers.emplace_back(name, value);
  return answer;
}

}  // namespace lx::platform_gateway
