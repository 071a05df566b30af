// How requests reach a trading platform: straight from the service, or relayed by the tenant's
// login machine. Either way a call is an HTTP request and its answer, or no answer at all.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lx::platform_gateway {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Header names compare without case.
bool sameHeaderName(std::string_view a, std::string_view b);

struct HttpCall {
  std::string method;  // GET, POST, PUT
  std::string url;     // absolute
  Headers headers;
  std::string body;
  std::string contentType;
  std::chrono::milliseconds timeout{15000};
};

struct HttpAnswer {
  bool answered = false;  // false: refused, dropped or timed out (see `error`)
  int status = 0;
  Headers headers;
  std::string body;
  std::string error;

  // The first value of a header (case-insensitive); empty when absent.
  std::string header(std::string_view name) const;
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual HttpAnswer send(const HttpCall& call) = 0;
  // Whether calls go through a login machine.
  virtual bool relayed() const = 0;
};

// Sends the requests from the service itself.
class DirectTransport final : public Transport {
 public:
  HttpAnswer send(const HttpCall& call) override;
  bool relayed() const override { return false; }
};

}  // namespace lx::platform_gateway
