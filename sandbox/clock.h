#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace sandbox {

// Wall time that the control API can move forward, so that review delays, QR lifetimes and
// session expiry can be tested without sleeping. Every time the platform reads comes from here.
class Clock {
 public:
  [[nodiscard]] int64_t nowMs() const {
    const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    return real + offsetMs_.load();
  }
  [[nodiscard]] int64_t offsetSeconds() const { return offsetMs_.load() / 1000; }
  void setOffsetSeconds(int64_t seconds) { offsetMs_.store(seconds * 1000); }

 private:
  std::atomic<int64_t> offsetMs_{0};
};

}  // namespace sandbox
