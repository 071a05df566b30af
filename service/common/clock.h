// The current time as a replaceable function, so that tests can fix or move it.
#pragma once

#include <chrono>
#include <functional>

namespace lx {

using TimePoint = std::chrono::system_clock::time_point;
using Clock = std::function<TimePoint()>;

inline Clock systemClock() {
  return [] { return std::chrono::system_clock::now(); };
}

}  // namespace lx
