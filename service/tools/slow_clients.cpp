// Benchmark helper (not part of the service): how the service answers while many clients hold
// connections open by sending their requests slowly (bench/slow_clients.sh).
//
//   lx-bench-slow-clients --port P --username U --password W
//                         [--slow 500] [--listers 16] [--seconds 10] [--path PATH]
//
// Signs in as U (a sealed body, as the interface sends it), then measures twice for --seconds
// each: first alone, then with --slow connections open that each send one more header line
// every 2 s (reopened when the service closes them), from ten loopback addresses other than
// the measuring one. Each time, --listers clients request the inventory list PATH in a loop on
// kept-alive connections while one more client requests GET /api/v1/auth/status every 20 ms
// on a new connection. Prints both rows side by side.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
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

// Connections that send a request's head one line every 2 s and never finish it.
class SlowConnections {
 public:
  SlowConnections(int port, int count) : port_(port), fds_(static_cast<std::size_t>(count), -1) {
    for (std::size_t i = 0; i < fds_.size(); ++i) open(i);
    thread_ = std::thread([this] {
      while (!done_) {
        for (int tick = 0; tick < 20 && !done_; ++tick) std::this_thread::sleep_for(100ms);
        int open = 0;
        for (std::size_t i = 0; i < fds_.size() && !done_; ++i) {
          static constexpr std::string_view kLine = "X-Slow: 1\r\n";
          if (fds_[i] < 0 || ::send(fds_[i], kLine.data(), kLine.size(), MSG_NOSIGNAL) < 0) {
            this->open(i);
            ++reopened_;
          }
          if (fds_[i] >= 0) ++open;
        }
        open_ = open;
      }
    });
  }
  ~SlowConnections() {
    done_ = true;
    thread_.join();
    for (const int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  SlowConnections(const SlowConnections&) = delete;
  SlowConnections& operator=(const SlowConnections&) = delete;

  int open() const { return open_; }
  int reopened() const { return reopened_; }

 private:
  void open(std::size_t index) {
    if (fds_[index] >= 0) ::close(fds_[index]);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // 127.0.0.2 … 127.0.0.11: fifty connections per address, below the per-address cap.
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + static_cast<std::uint32_t>(index % 10));
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port_));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    static constexpr std::string_view kStart = "GET /api/v1/auth/status HTTP/1.1\r\nHost: x\r\n";
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 ||
        ::send(fd, kStart.data(), kStart.size(), MSG_NOSIGNAL) < 0) {
      ::close(fd);
      fds_[index] = -1;
      return;
    }
    fds_[index] = fd;
  }

  int port_;
  std::vector<int> fds_;
  std::atomic<bool> done_{false};
  std::atomic<int> open_{0};
  std::atomic<int> reopened_{0};
  std::thread thread_;
};

struct Figures {
  std::vector<double> status;  // ms
  std::vector<double> list;    // ms
  int statusFailed = 0;
  int listFailed = 0;
  double seconds = 0;
};

Figures measure(int port, const lx::testing::Browser& browser, const std::string& path, int listers,
                std::chrono::seconds length) {
  Figures figures;
  std::mutex mutex;
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(listers) + 1);
  httplib::Headers headers;
  std::string cookie;
  for (const auto& [name, value] : browser.cookies) {
    cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
  }
  headers.emplace("Cookie", cookie);
  for (int i = 0; i < listers; ++i) {
    threads.emplace_back([&] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_read_timeout(10, 0);
      while (!done) {
        const auto start = Clock::now();
        const auto result = client.Get(path, headers);
        const double ms = millisSince(start);
        const std::lock_guard lock(mutex);
        if (result && result->status == 200) {
          figures.list.push_back(ms);
        } else {
          ++figures.listFailed;
        }
      }
    });
  }
  threads.emplace_back([&] {
    while (!done) {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(10, 0);
      const auto start = Clock::now();
      const auto result = client.Get("/api/v1/auth/status");
      const double ms = millisSince(start);
      {
        const std::lock_guard lock(mutex);
        if (result && result->status == 200) {
          figures.status.push_back(ms);
        } else {
          ++figures.statusFailed;
        }
      }
      std::this_thread::sleep_for(20ms);
    }
  });
  const auto started = Clock::now();
  std::this_thread::sleep_for(length);
  done = true;
  for (auto& thread : threads) thread.join();
  figures.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const auto values = lx::bench::options(argc, argv);
  const auto run = lx::bench::listingOptions(values);
  const int port = run.port;
  const auto length = run.length;
  const auto& path = run.path;
  const int slow = std::stoi(optionOr(values, "--slow", "500"));
  const int listers = std::stoi(optionOr(values, "--listers", "16"));
  if (!run.complete()) {
    std::cerr << "usage: lx-bench-slow-clients --port P --username U --password W [--slow N]"
                 " [--listers N] [--seconds S] [--path PATH]\n";
    return 2;
  }
  try {
    lx::testing::Browser browser(port);
    if (!lx::bench::signIn(browser, run)) return 1;
    const auto first = browser.get(path);
    if (!first || first->status != 200) {
      std::cerr << "the list is refused: " << (first ? first->body : "no answer") << "\n";
      return 1;
    }

    const Figures alone = measure(port, browser, path, listers, length);
    int open = 0;
    int reopened = 0;
    Figures crowded;
    {
      SlowConnections connections(port, slow);
      std::this_thread::sleep_for(2500ms);  // all of them open and sending
      crowded = measure(port, browser, path, listers, length);
      open = connections.open();
      reopened = connections.reopened();
    }

    auto row = [](const char* what, double a, double b) {
      std::printf("| %-44s | %14.1f | %14.1f |\n", what, a, b);
    };
    std::printf("| %-44s | %14s | %14s |\n", "", "alone", "with slow");
    std::printf("|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(16, '-').c_str(),
                std::string(16, '-').c_str());
    row("GET /auth/status p50 (ms)", percentile(alone.status, 0.50),
        percentile(crowded.status, 0.50));
    row("GET /auth/status p99 (ms)", percentile(alone.status, 0.99),
        percentile(crowded.status, 0.99));
    row("GET /auth/status answered", static_cast<double>(alone.status.size()),
        static_cast<double>(crowded.status.size()));
    row("GET /auth/status failed", alone.statusFailed, crowded.statusFailed);
    row("inventory list p50 (ms)", percentile(alone.list, 0.50), percentile(crowded.list, 0.50));
    row("inventory list p95 (ms)", percentile(alone.list, 0.95), percentile(crowded.list, 0.95));
    row("inventory list answers per second", static_cast<double>(alone.list.size()) / alone.seconds,
        static_cast<double>(crowded.list.size()) / crowded.seconds);
    row("inventory list failed", alone.listFailed, crowded.listFailed);
    std::printf("slow connections open at the end: %d of %d (reopened after being closed: %d)\n",
                open, slow, reopened);
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
