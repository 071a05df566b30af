// Shared pieces of the service tests: scratch directories, a captured log, and a server running
// on a free loopback port for the length of a test.
#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/clock.h"
#include "common/log.h"
#include "common/utc_time.h"

namespace lx::testing {

// A fixed moment for code under test that records a time nobody looks at.
inline const TimePoint kFixedTime = TimePoint(std::chrono::seconds(1'714'550'400));  // 2024-05-01

// The service's current time as stored text, read through the application's clock.
template <typename App>
std::string appNow(App& app) {
  return formatUtc(app.services().clock());
}

// A query string written in plain text ("statuses=待上架,已上架") with its bytes outside ASCII
// percent-encoded, as a browser sends it.
inline std::string encodedQuery(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lx-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file below the directory, creating its parent directories.
  std::filesystem::path write(const std::filesystem::path& relative,
                              const std::string& content) const {
    auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  std::filesystem::path path_;
};

// A log whose lines the test can read; with LX_TEST_ECHO_LOG set they go to standard error
// too, to see why a call failed.
class CapturedLog {
 public:
  CapturedLog()
      : log_([this](std::string_view text) {
          std::lock_guard lock(mutex_);
          text_ += text;
          if (std::getenv("LX_TEST_ECHO_LOG") != nullptr)
            std::fputs(std::string(text).c_str(), stderr);
        }) {}

  Log& log() { return log_; }
  // The access line of a request is written just after its answer has gone out: wait for it.
  std::string textOnceItHas(const std::string& expected) {
    for (int i = 0; i < 200; ++i) {
      std::string current = text();
      if (current.find(expected) != std::string::npos) return current;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text();
  }
  std::string text() {
    log_.flush();
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
  Log log_;
};

// Runs `server.run()` on a thread; stops and joins it on destruction.
template <typename Server>
class Serving {
 public:
  explicit Serving(Server& server) : server_(server), thread_([this] { server_.run(); }) {}
  ~Serving() {
    server_.stop();
    thread_.join();
  }
  Serving(const Serving&) = delete;
  Serving& operator=(const Serving&) = delete;

 private:
  Server& server_;
  std::thread thread_;
};

// Sends raw bytes to the port and returns what comes back within `waitMs` (for requests that an
// HTTP client library cannot produce).
inline std::string rawExchange(int port, const std::string& bytes, int waitMs = 2000) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    timeval timeout{waitMs / 1000, static_cast<suseconds_t>(waitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char buffer[4096];
    // Read until a complete answer with its announced body has arrived or the time is up.
    while (true) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(got));
      const auto headerEnd = reply.find("\r\n\r\n");
      const auto lengthAt = reply.find("Content-Length: ");
      if (headerEnd != std::string::npos && lengthAt != std::string::npos && lengthAt < headerEnd) {
        const auto length = std::stoul(reply.substr(lengthAt + 16));
        if (reply.size() >= headerEnd + 4 + length) break;
      }
    }
  }
  ::close(fd);
  return reply;
}

}  // namespace lx::testing
