// Platform requests relayed by a workspace's login machine: each call is queued as a "relay"
// command, the machine sends it with its own sign-ins (cookie jar per store) and gives back the
// platform's answer. No answer within the call's time, or a machine that fails the command, is
// an unanswered call.
#pragma once

#include <string>

#include "common/clock.h"
#include "platform_gateway/transport.h"
#include "store/database.h"

namespace lx::platform_gateway {

// A machine gave a command's result back to this instance (wakes the calls waiting here).
void relayResultArrived();
// A command for a machine was queued on this instance; a machine's poll may wait for one.
void agentCommandQueued();
void waitForAgentCommand(std::chrono::milliseconds most);

class AgentTransport final : public Transport {
 public:
  // `storeId` lets the machine pick the store's own sign-in.
  AgentTransport(store::Database& database, Clock clock, std::string workspace, std::string storeId)
      : database_(database),
        clock_(std::move(clock)),
        workspace_(std::move(workspace)),
        storeId_(std::move(storeId)) {}

  HttpAnswer send(const HttpCall& call) override;
  bool relayed() const override { return true; }

 private:
  store::Database& database_;
  Clock clock_;
  std::string workspace_;
  std::string storeId_;
};

}  // namespace lx::platform_gateway
