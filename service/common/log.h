// The service's log: whole lines collected in memory and written by a background thread, so
// that a request never waits on a slow terminal or pipe. Lines never carry bodies or secrets.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/clock.h"

namespace lx {

class Log {
 public:
  // Receives a batch of complete lines, each ending in '\n'.
  using Sink = std::function<void(std::string_view)>;

  static Sink standardError();

  // `clock` stamps the lines: the service's clock, so that a test's moved time shows in its log.
  explicit Log(Sink sink = standardError(),
               std::chrono::milliseconds flushInterval = std::chrono::milliseconds(200),
               Clock clock = systemClock());
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Appends one line (a trailing newline is added). Never blocks on the sink unless the
  // buffer has grown past its limit, which keeps memory bounded under a flood of requests.
  void write(std::string_view line);
  // The current time as a line's stamp (stored UTC text).
  std::string timestamp() const;
  // Timestamped diagnostics: "<time> <level> <text>".
  void info(std::string_view text);
  void error(std::string_view text);
  // Hands everything buffered to the sink now.
  void flush();

 private:
  void run();
  void drain(std::unique_lock<std::mutex>& lock);

  Sink sink_;
  std::chrono::milliseconds flushInterval_;
  Clock clock_;
  std::mutex mutex_;
  std::mutex sinkMutex_;
  std::condition_variable wake_;
  std::string buffer_;
  bool stopping_ = false;
  std::thread writer_;
};

// Replaces control characters (a decoded path may hold a line break) so that one log entry
// stays one line.
std::string printable(std::string_view text);

}  // namespace lx
