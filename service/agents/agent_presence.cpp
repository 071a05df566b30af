/*
 * Works out a machine's presence from its stored last-seen time and the caller's `now`, with both
 * the JSON answer and the task gate relying on isOnline.
 */
#include "agents/agent_presence.h"

#include "common/utc_time.h"

namespace lx::agents {

bool isOnline(const store::AgentDevice& device, TimePoint now) {
  if (!device.lastSeenAt) return false;
  const auto seen = parseUtc(*device.lastSeenAt);
  // The bound is strict: seen 29 s ago is online, exactly 30 s ago is not. An unparsable time
  // counts as offline, a future one as online.
  return seen && now - *seen < kOnlineWindow;
}

nlohmann::json agentJson(const std::optional<store::AgentDevice>& device, TimePoint now) {
  if (!device) return nullptr;
  // Keeps the key in the answer, as JSON null, when a time is absent.
  const auto orNull = [](const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
  };
  return {{"online", isOnline(*device, now)},
          {"deviceName", device->deviceName},
          {"userName", device->userName},
          {"version", device->version},
          {"checkedInAt", orNull(device->checkedInAt)},
          {"lastSeenAt", orNull(device->lastSeenAt)}};
}

platform_tasks::AgentGate tenantGate(store::Connection& connection, const std::string& tenantId,
                                     bool relayThroughAgent, TimePoint now) {
  // With relaying off, the store is not queried.
  if (!relayThroughAgent) return {};
  const auto device = store::AgentStore(connection).latestDevice(tenantId);
  // A tenant without a device still needs one, so the gate reads needed but offline.
  return {true, device && isOnline(*device, now)};
}

}  // namespace lx::agents
