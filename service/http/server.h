// The HTTP server: cpp-httplib's thread pool with keep-alive, optionally TLS, in front of the
// router. It gives every request an id, enforces body limits and content types, turns every
// failure into the JSON error body, and writes one access-log line per request.
#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "common/log.h"
#include "http/router.h"

namespace lx::http {

inline constexpr const char* kRequestIdHeader = "X-Request-Id";

struct ServerOptions {
  std::size_t maxBody = 16u << 20;
  unsigned threads = 8;
  std::filesystem::path tlsCert;  // both set: HTTPS
  std::filesystem::path tlsKey;
  std::time_t keepAliveSeconds = 5;
  std::size_t keepAliveRequests = 1000;
};

class HttpServer {
 public:
  // The router and the log must outlive the server. Throws std::runtime_error when the TLS
  // certificate or key cannot be loaded.
  HttpServer(const Router& router, Log& log, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket; port 0 picks a free one. Returns the port; throws
  // std::runtime_error when the address cannot be used.
  int bind(const std::string& host, int port);
  // Serves until stop(), then waits for the requests in progress to finish.
  void run();
  // Stops accepting; callable from any thread (a signal watcher, a test).
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lx::http
