// The HTTP server: Boost.Beast on Boost.Asio, optionally TLS, in front of the router. Sockets
// are read and written asynchronously by a few I/O threads, each connection under deadlines;
// only complete requests reach the worker threads that run the handlers (which block on the
// store). It gives every request an id, enforces body limits and content types, turns every
// failure into the JSON error body, and writes one access-log line per request.
#pragma once

#include <chrono>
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
  // Worker threads running handlers; sockets never occupy them.
  unsigned threads = 8;
  // Threads reading and writing sockets (TLS included). Two rather than one: a thread that
  // hands a request to a worker and writes the answer back is often asleep when the next
  // socket is ready, and waking it is what small requests cost most (bench/service.sh: 0.48–0.55×
  // nginx with one, 0.59–0.72× with two, on two cores with two workers).
  unsigned ioThreads = 2;
  // Threads running the routes marked `slow` (password hashing: sign-in and the like), apart
  // from the workers, so that a burst of sign-ins never leaves the other calls without one.
  unsigned slowThreads = 1;
  std::filesystem::path tlsCert;  // both set: HTTPS
  std::filesystem::path tlsKey;
  // An open connection waits this long for its next request.
  std::time_t keepAliveSeconds = 5;
  std::size_t keepAliveRequests = 1000;

  // A request's line and headers must have arrived this long after its first byte (on a new
  // connection: after the connection is made, and after its TLS handshake). A client that
  // misses a deadline is not answered: its connection is closed.
  std::chrono::milliseconds headTimeout{10'000};
  // A body must arrive within bodyTimeout plus the time its bytes take at minBodyRate, measured
  // as it comes in: a client that falls behind that rate is cut off.
  std::chrono::milliseconds bodyTimeout{10'000};
  std::size_t minBodyRate = 16u << 10;  // bytes per second
  // Each write of an answer (a file goes out 64 KiB at a time) must be taken by the client
  // within this time.
  std::chrono::milliseconds sendTimeout{30'000};
  // Line and headers of one request, in bytes; more is refused with 431.
  std::size_t maxHeadBytes = 16u << 10;
  // A refused body (too large, unknown route, wrong type) is read and dropped up to this many
  // bytes so that the connection stays usable; a longer one ends the connection.
  std::size_t maxDiscard = 16u << 20;
  // Connections open at once from one client address; further ones are answered 503 and closed.
  std::size_t maxConnectionsPerAddress = 128;
};

class HttpServer {
 public:
  // The router and the log must outlive the server. Throws std::runtime_error when the TLS
  // certificate or key cannot be loaded.
  HttpServer(const Router& router, Log& log, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens (backlog: the system's usual maximum); port 0 picks a free one. Returns
  // the port; throws std::runtime_error when the address cannot be used, with a message in
  // Chinese and English that names the address when another program already listens there.
  int bind(const std::string& host, int port);
  // Serves until stop(), then waits for the requests in progress to finish.
  void run();
  // Stops accepting and closes idle connections; callable from any thread (a signal watcher, a
  // test). Requests in progress are answered, then their connections close.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lx::http
