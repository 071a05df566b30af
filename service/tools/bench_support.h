// What the load tools share: `--name value` options, percentiles and elapsed milliseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/browser.h"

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

// What every tool that lists the inventory as a signed-in user takes: --port, --username,
// --password, --seconds (10) and --path (page 1 of 20 of the inventory).
struct ListingOptions {
  int port = 0;
  std::string username;
  std::string password;
  std::chrono::seconds length{10};
  std::string path;

  bool complete() const { return port != 0 && !username.empty() && !password.empty(); }
};

inline ListingOptions listingOptions(const std::map<std::string, std::string>& values) {
  return {std::stoi(optionOr(values, "--port", "0")), optionOr(values, "--username", ""),
          optionOr(values, "--password", ""),
          std::chrono::seconds(std::stoi(optionOr(values, "--seconds", "10"))),
          optionOr(values, "--path", "/api/v1/game-accounts?page=1&pageSize=20")};
}

// Signs the browser in; false, with the reason on stderr, when the service refuses.
inline bool signIn(testing::Browser& browser, const ListingOptions& options) {
  const auto login = browser.login(options.username, options.password);
  if (login && login->status == 200) return true;
  std::cerr << "cannot sign in: " << (login ? login->body : "no answer") << "\n";
  return false;
}

}  // namespace lx::bench
