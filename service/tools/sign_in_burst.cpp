// Sign-ins in a burst: how much memory the service takes and how a signed-in user's inventory
// list fares while many wrong passwords arrive at once.
//
// Signs in as U, then measures for --seconds the list (one client, one request after another)
// and the service's resident memory (VmRSS of --pid, sampled every 20 ms): first alone, then
// while --concurrent clients send wrong passwords for unknown names without pause, each from
// an address of its own (127.0.0.x), so that the per-address lock does not end the burst.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/browser.h"
#include "tools/bench_support.h"

namespace {

using lx::bench::Clock;
using lx::bench::millisSince;
using lx::bench::optionOr;
using lx::bench::percentile;
using namespace std::chrono_literals;

// Resident memory of a process in MiB (0 when it cannot be read).
double residentMiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

struct Figures {
  std::vector<double> list;
  int listFailed = 0;
  double peakMiB = 0;
  std::map<int, int> signInAnswers;  // status → count
};

Figures measure(int port, lx::testing::Browser& lister, const std::string& path, int pid, int burst,
                std::chrono::seconds length) {
  Figures figures;
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    while (!done) {
      figures.peakMiB = std::max(figures.peakMiB, residentMiB(pid));
      std::this_thread::sleep_for(20ms);
    }
  });
  for (int i = 0; i < burst; ++i) {
    threads.emplace_back([&, i] {
      lx::testing::Browser guesser(port);
      guesser.sourceAddress = "127.0.0." + std::to_string(10 + i % 200);
      for (int n = 0; !done; ++n) {
        const auto answer =
            guesser.login("guess-" + std::to_string(i) + "-" + std::to_string(n), "wrong-password");
        const std::lock_guard lock(mutex);
        ++figures.signInAnswers[answer ? answer->status : 0];
      }
    });
  }
  const auto until = Clock::now() + length;
  while (Clock::now() < until) {
    const auto start = Clock::now();
    const auto answer = lister.get(path);
    if (answer && answer->status == 200) {
      figures.list.push_back(millisSince(start));
    } else {
      ++figures.listFailed;
    }
  }
  done = true;
  for (auto& thread : threads) thread.join();
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const auto values = lx::bench::options(argc, argv);
  const auto run = lx::bench::listingOptions(values);
  const int pid = std::stoi(optionOr(values, "--pid", "0"));
  const int burst = std::stoi(optionOr(values, "--concurrent", "64"));
  if (!run.complete() || pid == 0) {
    std::cerr << "usage: lx-bench-sign-in-burst --port P --pid SERVICE_PID --username U"
                 " --password W [--concurrent N] [--seconds S] [--path PATH]\n";
    return 2;
  }
  try {
    lx::testing::Browser lister(run.port);
    if (!lx::bench::signIn(lister, run)) return 1;
    const Figures alone = measure(run.port, lister, run.path, pid, 0, run.length);
    const Figures crowded = measure(run.port, lister, run.path, pid, burst, run.length);
    auto row = [](const char* what, double a, double b) {
      std::printf("| %-40s | %12.1f | %16.1f |\n", what, a, b);
    };
    std::printf("| %-40s | %12s | %16s |\n", "", "alone", "during the burst");
    std::printf("|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(14, '-').c_str(),
                std::string(18, '-').c_str());
    row("service resident memory, peak (MiB)", alone.peakMiB, crowded.peakMiB);
    row("inventory list p50 (ms)", percentile(alone.list, 0.50), percentile(crowded.list, 0.50));
    row("inventory list p95 (ms)", percentile(alone.list, 0.95), percentile(crowded.list, 0.95));
    row("inventory list answers", static_cast<double>(alone.list.size()),
        static_cast<double>(crowded.list.size()));
    row("inventory list failed", alone.listFailed, crowded.listFailed);
    std::printf("sign-in answers during the burst (%d clients):", burst);
    for (const auto& [status, count] : crowded.signInAnswers)
      std::printf(" %d × %d", count, status);
    std::printf("\n");
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
