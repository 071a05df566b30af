// Clients that connect and then send slowly, or not at all: they must not keep anyone else from
// being answered, they are cut off at their deadlines, and one address cannot hold more than its
// share of connections.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "http/router.h"
#include "http/server.h"
#include "tests/app_support.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// A TCP connection to 127.0.0.1:port made from `source` (any 127.x.y.z address is the loopback
// device), so that tests can play clients of different addresses.
class RawConnection {
 public:
  // Binding to the source address before connecting is what makes the server see that address as
  // the peer. The local port stays zero, so the system picks one. Failure does not throw: when
  // bind fails, connect is not tried, and connected() returns false.
  RawConnection(int port, const std::string& source) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                 ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  // A copy would close the same descriptor a second time, possibly after the system had given its
  // number to another connection.
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }

  // False once the server has closed the connection.
  bool send(const std::string& bytes) {
    // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and
    // end the whole test process. A partial write also counts as failure.
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

  // Everything received until the server closes the connection or `wait` passes; `closed`
  // tells which.
  std::string receiveUntilClosed(std::chrono::milliseconds wait, bool& closed) {
    std::string received;
    closed = false;
    // The end is fixed once, so data that keeps arriving cannot stretch the wait.
    const auto end = SteadyClock::now() + wait;
    while (true) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now());
      // Must come before poll, which takes a negative timeout as "wait forever".
      if (left <= 0ms) return received;
      pollfd ready{fd_, POLLIN, 0};
      // Zero means the time ran out and a negative result means an error; both return what has
      // arrived, with closed still false.
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return received;
      char buffer[4096];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      // Zero is an orderly close and a negative result an error such as a reset. Both count as
      // closed, so callers need not care how the server ended the connection.
      if (got <= 0) {
        closed = true;
        return received;
      }
      received.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Many connections that each send the start of a request and then one more header line every
// `interval` (or nothing at all), from a few source addresses in turn.
class Tricklers {
 public:
  // Opens the connections one after another, taking the sources in turn: 240 over three sources
  // gives 80 each. The list must not be empty, because its size is the divisor. With silent set,
  // nothing is sent and no thread is started, so interval has no effect.
  Tricklers(int port, int count, const std::vector<std::string>& sources,
            std::chrono::milliseconds interval, bool silent = false) {
    for (int i = 0; i < count; ++i) {
      auto connection = std::make_unique<RawConnection>(
          port, sources[static_cast<std::size_t>(i) % sources.size()]);
      if (connection->connected() && !silent) {
        // The blank line that ends a request head is left out, and the lines sent later only add
        // headers, so the server never has a complete request.
        connection->send("GET /api/v1/auth/status HTTP/1.1\r\nHost: x\r\n");
      }
      if (connection->connected()) ++connected_;
      connections_.push_back(std::move(connection));
    }
    if (!silent) {
      // Started only after the last connection has been added. The vector does not change from
      // then on, so the thread can walk it without a lock.
      thread_ = std::thread([this, interval] {
        while (!done_) {
          std::this_thread::sleep_for(interval);
          // The result is ignored: a connection the server has already cut off simply fails to
          // send, while the others go on.
          for (auto& connection : connections_) connection->send("X-Slow: 1\r\n");
        }
      });
    }
  }
  // The thread uses connections_ and must be joined before the members are destroyed. It looks at
  // done_ once per round, so this can wait about one interval. Silent objects have no thread to
  // join.
  ~Tricklers() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  Tricklers(const Tricklers&) = delete;
  Tricklers& operator=(const Tricklers&) = delete;

  int connected() const { return connected_; }

 private:
  std::vector<std::unique_ptr<RawConnection>> connections_;
  std::atomic<bool> done_{false};
  int connected_ = 0;
  std::thread thread_;
};

TEST(SlowClientsTest, AuthStatusAnswersWhileHundredsOfConnectionsTrickleOrIdle) {
  testing::TempDir dir;
  testing::CapturedLog log;
  Settings settings = testing::applicationSettings(dir);
  // Far fewer threads than the 300 connections held open, so a server that tied a thread to each
  // connection could not answer the probes.
  settings.threads = 4;
  Application app(settings, log.log());
  const int port = app.bind();
  testing::Serving<Application> serving(app);

  // Three addresses other than the probe's, each below the per-address cap.
  const std::vector<std::string> sources = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
  // Together with the idle ones, each source holds 80 + 20 = 100 connections.
  Tricklers trickling(port, 240, sources, 500ms);
  Tricklers idle(port, 60, sources, 500ms, /*silent=*/true);
  // If some connections had failed, the probes below would run against a lighter load than the
  // test claims.
  ASSERT_EQ(trickling.connected() + idle.connected(), 300);

  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    // A new client each time, so every probe has to get a fresh connection accepted. The
    // two-second limits turn a stalled server into a failure instead of a hang.
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2, 0);
    client.set_read_timeout(2, 0);
    auto status = client.Get("/api/v1/auth/status");
    ASSERT_TRUE(status) << "no answer within 2 s";
    EXPECT_EQ(status->status, 200);
    EXPECT_EQ(nlohmann::json::parse(status->body)["authenticated"], false);
  }
}

// Runs a bare HttpServer with small test routes instead of the whole application, so that each
// test can choose its own limits. A test sets its options, adds any extra route to router_, calls
// start() once and only then connects. serving_ is declared after server_ and is therefore
// destroyed first, which stops the server while it still exists.
class DeadlinesTest : public ::testing::Test {
 protected:
  void start(http::ServerOptions options) {
    router_.get("/api/v1/test/ping", [](http::Request&) { return http::Reply::json({{"ok", 1}}); });
    router_.post("/api/v1/test/size", [](http::Request& request) {
      return http::Reply::json({{"size", request.body().size()}});
    });
    // Replaces whatever thread count the test put into its options.
    options.threads = 2;
    server_ = std::make_unique<http::HttpServer>(router_, log_.log(), options);
    // Port 0 lets the system choose a free port, and bind returns the one it chose.
    port_ = server_->bind("127.0.0.1", 0);
    serving_ = std::make_unique<testing::Serving<http::HttpServer>>(*server_);
  }

  // Returns the status code, or 0 when no HTTP answer arrives within two seconds. "HTTP/1.1 " is
  // nine characters long, so in "HTTP/1.1 200 OK" the code is the three characters from position
  // 9. The Connection: close header lets the read end as soon as the answer is complete.
  int getStatus(const std::string& source) {
    RawConnection connection(port_, source);
    connection.send("GET /api/v1/test/ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    bool closed = false;
    const std::string reply = connection.receiveUntilClosed(2000ms, closed);
    return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(reply.substr(9, 3)) : 0;
  }

  testing::CapturedLog log_;
  http::Router router_;
  std::unique_ptr<http::HttpServer> server_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<http::HttpServer>> serving_;
};

TEST_F(DeadlinesTest, SlowSendersAreCutOffAtTheirDeadlines) {
  http::ServerOptions options;
  // Both deadlines are a tenth of the three seconds each case may take, which leaves room for a
  // slow machine.
  options.headTimeout = 300ms;
  options.bodyTimeout = 300ms;
  options.minBodyRate = 1000;
  start(options);

  struct Case {
    std::string name;
    std::string opening;
    std::string piece;  // sent every 100 ms; empty: nothing more is sent
  };
  // The three cases stall at different stages: before any byte, within the head and within the
  // body. The body piece is 9 bytes, sent about ten times a second, so some 90 bytes per second
  // against the required 1000.
  const std::vector<Case> cases = {
      {"silent after connecting", "", ""},
      {"head one line at a time", "GET /api/v1/test/ping HTTP/1.1\r\n", "X-Slow: 1\r\n"},
      {"body below the minimum rate",
       "POST /api/v1/test/size HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
       "Content-Length: 100000\r\n\r\n",
       "[1,2,3,4,"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    RawConnection connection(port_, "127.0.0.1");
    if (!test.opening.empty()) connection.send(test.opening);
    const auto end = SteadyClock::now() + 3s;
    bool closed = false;
    std::string received;
    while (!closed && SteadyClock::now() < end) {
      const bool sent = test.piece.empty() || connection.send(test.piece);
      // The wait for a close also sets the pace of the pieces. After a failed send there is no
      // point in sending more, so it waits longer for the close itself to show.
      received += connection.receiveUntilClosed(sent ? 100ms : 1000ms, closed);
    }
    EXPECT_TRUE(closed) << "still open after 3 s";
    EXPECT_EQ(received, "") << "a client that misses its deadline is not answered";
  }
}

TEST_F(DeadlinesTest, SlowBodyAboveTheMinimumRateIsReadInFull) {
  http::ServerOptions options;
  // The body takes about two seconds, so a fixed one-second limit would cut it off; only the rate
  // rule lets it through.
  options.bodyTimeout = 1000ms;
  options.minBodyRate = 1000;
  start(options);

  // 4000 bytes over about two seconds: longer than bodyTimeout, but twice the minimum rate.
  RawConnection connection(port_, "127.0.0.1");
  connection.send(
      "POST /api/v1/test/size HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Connection: close\r\nContent-Length: 4000\r\n\r\n");
  // Twenty pieces of 200 bytes make the announced 4000, and one piece every 100 ms gives about
  // 2000 bytes per second. The content is not JSON, which does not matter here because the route
  // only reports the size.
  const std::string piece(200, 'x');
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(connection.send(piece));
  }
  bool closed = false;
  const std::string reply = connection.receiveUntilClosed(2000ms, closed);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  EXPECT_NE(reply.find(R"({"size":4000})"), std::string::npos) << reply;
}

TEST_F(DeadlinesTest, OneAddressHoldsAtMostItsShareOfConnections) {
  http::ServerOptions options;
  options.maxConnectionsPerAddress = 5;
  start(options);

  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(std::make_unique<RawConnection>(port_, "127.0.0.5"));
    // Connecting succeeds for the refused ones too: the refusal comes afterwards, as an HTTP
    // answer on the open connection.
    ASSERT_TRUE(held.back()->connected());
  }
  // The three beyond the cap are answered at once, before they send anything.
  std::vector<pollfd> watched;
  watched.reserve(held.size());
  for (const auto& connection : held) watched.push_back({connection->fd(), POLLIN, 0});
  // No request has been sent yet, so only refused connections can have something to read. poll
  // returns how many are ready, and three is the number expected. The loop waits at most 100 times
  // 20 ms, about two seconds.
  for (int i = 0; i < 100; ++i) {
    if (::poll(watched.data(), watched.size(), 20) >= 3) break;
  }
  int answered = 0;
  int refused = 0;
  for (auto& connection : held) {
    // All eight get the same request. The five accepted ones answer it, while the other three
    // deliver the refusal that was already on its way.
    connection->send("GET /api/v1/test/ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    bool closed = false;
    const std::string reply = connection->receiveUntilClosed(2000ms, closed);
    if (reply.rfind("HTTP/1.1 200", 0) == 0) ++answered;
    if (reply.rfind("HTTP/1.1 503", 0) == 0) {
      ++refused;
      // A refusal still carries an error code and a request id, although no request was read for
      // it.
      EXPECT_NE(reply.find("\"code\":\"TOO_MANY_CONNECTIONS\""), std::string::npos) << reply;
      EXPECT_NE(reply.find("X-Request-Id: "), std::string::npos) << reply;
      EXPECT_TRUE(closed);
    }
  }
  EXPECT_EQ(answered, 5);
  EXPECT_EQ(refused, 3);

  // Other addresses are not affected, and closed connections give their places back.
  EXPECT_EQ(getStatus("127.0.0.6"), 200);
  held.clear();
  int status = 0;
  // The server learns of the closed connections in its own time, so a first attempt may still be
  // refused. Any status other than 200 is tried again after 20 ms.
  for (int i = 0; i < 100 && status != 200; ++i) {
    std::this_thread::sleep_for(20ms);
    status = getStatus("127.0.0.5");
  }
  EXPECT_EQ(status, 200);
}

TEST_F(DeadlinesTest, StoppingClosesConnectionsStillSendingTheirHead) {
  http::ServerOptions options;
  // Long enough that a stop which waited for this deadline would clearly exceed the five seconds
  // allowed below.
  options.headTimeout = 60s;
  start(options);
  // Both groups live until the end of the test, so lines keep coming in while the server is being
  // stopped.
  Tricklers trickling(port_, 50, {"127.0.0.7"}, 100ms);
  Tricklers idle(port_, 20, {"127.0.0.8"}, 100ms, /*silent=*/true);
  // Gives the server time to take up the connections, and the trickling ones time for a line or
  // two, before the stop.
  std::this_thread::sleep_for(200ms);

  const auto began = SteadyClock::now();
  serving_.reset();  // stop() and wait for run() to return
  EXPECT_LT(SteadyClock::now() - began, 5s) << "stopping waited for the head deadline";
}

// Slow work (password hashing) has threads of its own: while every one of them is busy, the
// workers still answer everything else at once.
TEST_F(DeadlinesTest, SlowRoutesNeverTakeTheWorkers) {
  http::RouteOptions slow;
  slow.slow = true;
  // Counts the calls that have started and is never lowered, so it shows how many have got hold of
  // a slow thread so far.
  std::atomic<int> running{0};
  router_.post(
      "/api/v1/test/hash",
      [&running](http::Request&) {
        ++running;
        std::this_thread::sleep_for(600ms);
        return http::Reply::noContent();
      },
      slow);
  http::ServerOptions options;
  // One slow thread for four calls: the first occupies it and the other three have to wait their
  // turn.
  options.slowThreads = 1;
  start(options);
  std::vector<std::thread> hashing;
  hashing.reserve(4);
  for (int i = 0; i < 4; ++i) {
    hashing.emplace_back([this] {
      httplib::Client client("127.0.0.1", port_);
      // The calls run one after another, so the last answer comes after about 4 x 600 ms = 2.4 s;
      // the limit leaves ample room for that.
      client.set_read_timeout(15, 0);
      (void)client.Post("/api/v1/test/hash", "", "application/json");
    });
  }
  while (running == 0) std::this_thread::sleep_for(10ms);
  // Sent while the first slow call is still sleeping, with three more waiting behind it.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(getStatus("127.0.0.1"), 200);
  // Holds only while the first call runs: the five pings must finish within its 600 ms, so adding
  // pings or shortening the sleep upsets this check.
  EXPECT_EQ(running, 1) << "one slow thread runs one slow call at a time";
  // Destroying a thread that has not been joined would end the process. Joining also keeps the
  // server and the counter in place until the four calls have returned.
  for (auto& thread : hashing) thread.join();
}

}  // namespace
}  // namespace lx
