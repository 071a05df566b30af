// A stand-in login machine for service tests: polls the machine protocol with its token, sends
// each relayed platform request itself and gives the answer back, until it is destroyed.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform_gateway/transport.h"

namespace lx::testing {

// The work runs on one background thread that starts with construction and ends with destruction,
// so a test only has to keep the object alive while it needs requests relayed.
class StandInMachine {
 public:
  StandInMachine(int servicePort, std::string token)
      : port_(servicePort), token_(std::move(token)), thread_([this] { loop(); }) {}
  // The flag is read only between rounds, so join() waits for a poll in progress and for the
  // commands it returned.
  ~StandInMachine() {
    stop_ = true;
    thread_.join();
  }
  // The thread holds this, so the object must stay where it was built; deleting the copy
  // operations rules out implicit moves too.
  StandInMachine(const StandInMachine&) = delete;
  StandInMachine& operator=(const StandInMachine&) = delete;

  // Relayed requests answered so far.
  int relayed() const { return relayed_; }

 private:
  void loop() {
    using nlohmann::json;
    httplib::Client service("127.0.0.1", port_);
    const httplib::Headers bearer{{"Authorization", "Bearer " + token_}};
    while (!stop_) {
      // A failed connection gives an empty result, and the next round simply tries again.
      const auto polled = service.Get("/api/v1/agent/commands", bearer);
      if (polled && polled->status == 200) {
        const auto commands = json::parse(polled->body).at("commands");
        for (const auto& command : commands) {
          const auto& body = command.at("body");
          platform_gateway::HttpCall call;
          call.method = body.at("method");
          call.url = body.at("url");
          // Headers travel as [name, value] pairs rather than as an object, which keeps repeated
          // names and their order.
          for (const auto& pair : body.at("headers")) call.headers.emplace_back(pair[0], pair[1]);
          call.body = body.at("body");
          call.contentType = body.at("contentType");
          const auto answer = platform_gateway::DirectTransport().send(call);
          // Starting from an array makes an answer without headers send [] instead of null.
          json headers = json::array();
          for (const auto& [name, value] : answer.headers) headers.push_back({name, value});
          service.Post(
              "/api/v1/agent/commands/" + command.at("id").get<std::string>() + "/result", bearer,
              json({{"ok", true},
                    {"result",
                     {{"status", answer.status}, {"headers", headers}, {"body", answer.body}}}})
                  .dump(),
              "application/json");
          ++relayed_;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  int port_;
  std::string token_;
  std::atomic<bool> stop_{false};
  std::atomic<int> relayed_{0};
  // Must stay the last member: members are initialised in declaration order, and loop() reads the
  // others as soon as the thread starts.
  std::thread thread_;
};

}  // namespace lx::testing
