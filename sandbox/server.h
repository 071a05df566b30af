#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "clock.h"
#include "faults.h"
#include "platform.h"
#include "store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace sandbox {

struct Options {
  std::string host = "127.0.0.1";
  int port = 8788;  // 0 picks a free port
  std::string dataFile = "sandbox.sqlite";
  bool control = false;  // serve /_control/*
  bool demo = false;     // seed the demo sellers when the store is empty
  std::string demoSellersFile = SANDBOX_DEMO_SELLERS;
};

// The sandbox trading platform's HTTP side: both dialects under their prefixes, their pages,
// and the control API.
class Server {
 public:
  explicit Server(Options options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the listener and returns the port it got.
  int bind();
  // Serves until stop(); blocks.
  void run();
  // bind() and run() on a thread of its own.
  int start();
  void stop();

  Platform& platform() { return *platform_; }

 private:
  using Handler = std::function<nlohmann::json(const httplib::Request&)>;
  using HandlerWithResponse =
      std::function<nlohmann::json(const httplib::Request&, httplib::Response&)>;
  void routePangxie();
  void routePanzhi();
  void routePages(const std::string& platform);
  void routeControl();
  // Registers a dialect API route behind the fault plan of `operation`.
  void api(const std::string& method, const std::string& pattern, const std::string& platform,
           const std::string& operation, Handler handler);
  void apiWithResponse(const std::string& method, const std::string& pattern,
                       const std::string& platform, const std::string& operation,
                       HandlerWithResponse handler);
  void control(const std::string& method, const std::string& pattern,
               std::function<nlohmann::json(const httplib::Request&)> handler);
  // Plays a drawn outcome; false when the request must not reach the platform.
  bool meetFault(const std::string& platform, const std::string& operation,
                 const httplib::Request& req, httplib::Response& res);
  void hold(int64_t ms);
  // The signed-in seller of a dialect request (the session refusal when there is none).
  nlohmann::json sessionSeller(const std::string& platform, const httplib::Request& req);
  int64_t sellerOf(const std::string& platform, const httplib::Request& req);
  [[nodiscard]] std::string baseUrl(const httplib::Request& req) const;

  Options options_;
  Store store_;
  Clock clock_;
  Faults faults_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  int port_ = 0;
  std::mutex holdMutex_;
  std::condition_variable holdWake_;
  std::atomic<bool> stopping_{false};
};

}  // namespace sandbox
