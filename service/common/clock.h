// The current time as a replaceable function. Every read of the wall-clock time in the service
// goes through a `Clock` handed down from the application (`Services::clock`), so that tests can
// fix or move the time the service sees. This header is the only place that asks the system.
//
// Durations (timeouts, request latency) are measured with std::chrono::steady_clock where they
// happen: that clock never jumps and is not the time the service records or answers.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>

namespace lx {

using TimePoint = std::chrono::system_clock::time_point;
using Clock = std::function<TimePoint()>;

inline Clock systemClock() {
  return [] { return std::chrono::system_clock::now(); };
}

// A clock that stands still until it is set or advanced: for tests, and for anything that must
// replay time (a scheduler under test). Safe to read from request threads while a test moves it.
// The `Clock` it hands out refers to this object, which must outlive every user of it.
class ManualClock {
 public:
  explicit ManualClock(TimePoint start) : now_(start) {}
  // Starts at the current system time, truncated to whole seconds so that times written as
  // text (milliseconds) and times compared in seconds agree.
  ManualClock()
      : ManualClock(std::chrono::time_point_cast<std::chrono::seconds>(systemClock()())) {}
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  TimePoint now() const {
    const std::lock_guard lock(mutex_);
    return now_;
  }
  void set(TimePoint time) {
    const std::lock_guard lock(mutex_);
    now_ = time;
  }
  void advance(std::chrono::system_clock::duration by) {
    const std::lock_guard lock(mutex_);
    now_ += by;
  }
  Clock clock() {
    return [this] { return now(); };
  }

 private:
  mutable std::mutex mutex_;
  TimePoint now_;
};

}  // namespace lx
