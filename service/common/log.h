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

namespace lx {

class Log {
 public:
  // Receives a batch of complete lines, each ending in '\n'.
  using Sink = std::function<void(std::string_view)>;

  static Sink standardError();

  explicit Log(Sink sink = standardError(),
               std::chrono::milliseconds flushInterval = std::chrono::milliseconds(200));
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Appends one line (a trailing newline is added). Never blocks on the sink unless the
  // buffer has grown past its limit, which keeps memory bounded under a flood of requests.
  void write(std::string_view line);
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
