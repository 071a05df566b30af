// When a login machine counts as online, how it is answered to the workbench, and the gate the
// platform-task runner asks before it starts an item that goes through the tenant's machine.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>

#include "common/clock.h"
#include "platform_tasks/task_engine.h"
#include "store/agent_store.h"

namespace lx::agents {

// A device is online while its last poll is this recent.
inline constexpr std::chrono::seconds kOnlineWindow{30};
// The operator's own machine (the game catalogue's platform reads).
inline constexpr std::string_view kPlatformWorkspace = "platform";

bool isOnline(const store::AgentDevice& device, TimePoint now);

// {online, deviceName, userName, version, checkedInAt, lastSeenAt}, or null before any check-in.
nlohmann::json agentJson(const std::optional<store::AgentDevice>& device, TimePoint now);

// Whether the tenant's machine is needed (platform requests go through it) and online.
platform_tasks::AgentGate tenantGate(store::Connection& connection, const std::string& tenantId,
                                     bool relayThroughAgent, TimePoint now);

}  // namespace lx::agents
