#include "platform_gateway/agent_transport.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "common/ids.h"
#include "common/utc_time.h"
#include "store/agent_store.h"

namespace lx::platform_gateway {

namespace {

using nlohmann::json;

// How often the waiting side looks for the machine's result.
constexpr std::chrono::milliseconds kLookEvery{5};
// The machine's own polling and the way back, on top of the platform's time.
constexpr std::chrono::milliseconds kRelaySlack{5000};

// Something a waiting side wants to know at once rather than at its next look: a result given
// back on this instance, a command queued on it.
struct Signal {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t count = 0;

  void raise() {
    {
      const std::lock_guard lock(mutex);
      ++count;
    }
    changed.notify_all();
  }
  std::uint64_t current() {
    const std::lock_guard lock(mutex);
    return count;
  }
  // Waits until raised after `seen` or `most` passed; true when raised.
  bool waitAfter(std::uint64_t& seen, std::chrono::milliseconds most) {
    std::unique_lock lock(mutex);
    const bool raised = changed.wait_for(lock, most, [&] { return count != seen; });
    seen = count;
    return raised;
  }
};

Signal& results() {
  static Signal signal;
  return signal;
}

Signal& queued() {
  static Signal signal;
  return signal;
}

}  // namespace

void relayResultArrived() { results().raise(); }

void agentCommandQueued() { queued().raise(); }

void waitForAgentCommand(std::chrono::milliseconds most) {
  auto seen = queued().current();
  queued().waitAfter(seen, most);
}

HttpAnswer AgentTransport::send(const HttpCall& call) {
  json headers = json::array();
  for (const auto& [name, value] : call.headers) headers.push_back({name, value});
  store::AgentCommand command;
  const auto now = clock_();
  command.id = newId(now);
  command.workspace = workspace_;
  command.kind = "relay";
  command.body = json({{"storeId", storeId_},
                       {"method", call.method},
                       {"url", call.url},
                       {"headers", headers},
                       {"body", call.body},
                       {"contentType", call.contentType},
                       {"timeoutMs", call.timeout.count()}})
                     .dump();
  command.createdAt = formatUtc(now);
  {
    auto connection = database_.connect();
    store::Transaction transaction(*connection);
    store::AgentStore(*connection).insertCommand(command);
    transaction.commit();
  }
  agentCommandQueued();
  HttpAnswer answer;
  // Counted in looks that ran their whole time rather than read from a clock: the wait is real
  // time whatever the service's clock says. A result given back here wakes the wait at once;
  // one given to another instance is seen at the next look.
  const auto looks = (call.timeout + kRelaySlack) / kLookEvery;
  auto seen = results().current();
  for (std::int64_t look = 0; look < looks;) {
    if (!results().waitAfter(seen, kLookEvery)) ++look;
    auto connection = database_.connect();
    const auto stored = store::AgentStore(*connection).command(command.id);
    if (!stored || (stored->status != "done" && stored->status != "failed")) continue;
    const auto result = json::parse(stored->result.value_or("{}"), nullptr, false);
    if (stored->status == "failed" || !result.is_object() || !result.contains("status")) {
      answer.error =
          result.is_object() ? result.value("error", "登录机未能发出请求") : "登录机未能发出请求";
      return answer;
    }
    answer.answered = true;
    answer.status = result.value("status", 0);
    answer.body = result.value("body", "");
    if (const auto found = result.find("headers"); found != result.end() && found->is_array()) {
      for (const auto& pair : *found) {
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string()) {
          answer.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
      }
    }
    return answer;
  }
  answer.error = "未收到平台响应（登录机）";
  auto connection = database_.connect();
  store::Transaction transaction(*connection);
  store::AgentStore(*connection)
      .abandonCommand(command.id, json({{"error", answer.error}}).dump(), formatUtc(clock_()));
  transaction.commit();
  return answer;
}

}  // namespace lx::platform_gateway
