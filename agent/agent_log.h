// The login machine's log: one line per event on stderr, with the local time. Lines never carry a
// password, a token or a cookie's value.
#pragma once

#include <chrono>
#include <ctime>
#include <iostream>
#include <mutex>
#include <string>

namespace lx::agent {

inline void logLine(const std::string& text) {
  static std::mutex mutex;
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  const std::scoped_lock lock(mutex);
  std::cerr << stamp << " " << text << std::endl;
}

}  // namespace lx::agent
