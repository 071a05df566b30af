// What the load tools share: `--name value` options, percentiles and elapsed milliseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace lx::bench {

using Clock = std::chrono::steady_clock;

inline std::map<std::string, std::string> options(int argc, char** argv, int first = 1) {
  std::map<std::string, std::string> values;
  for (int i = first; i + 1 < argc; i += 2) values[argv[i]] = argv[i + 1];
  return values;
}

inline std::string optionOr(const std::map<std::string, std::string>& values,
                            const std::string& name, const std::string& fallback) {
  const auto found = values.find(name);
  return found == values.end() ? fallback : found->second;
}

inline double percentile(std::vector<double> times, double share) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[std::min(times.size() - 1, static_cast<std::size_t>(share * times.size()))];
}

inline double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace lx::bench
