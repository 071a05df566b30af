// Login machines as kept: the devices of each workspace with their hashed tokens and last
// signs of life, and the commands queued for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace lx::store {

struct AgentDevice {
  std::string id;
  std::string workspace;  // a tenant's id, or "platform"
  std::string userId;
  std::string userName;
  std::string deviceName;
  std::string version;
  std::string createdAt;
  std::optional<std::string> checkedInAt;
  std::optional<std::string> lastSeenAt;
};

struct AgentCommand {
  std::string id;
  std::string workspace;
  std::string kind;
  std::string body;    // JSON
  std::string status;  // queued, leased, done, failed
  std::optional<std::string> deviceId;
  std::optional<std::string> leaseUntil;
  std::optional<std::string> result;  // JSON
  std::string createdAt;
  std::optional<std::string> finishedAt;
};

class AgentStore {
 public:
  explicit AgentStore(Connection& connection) : connection_(connection) {}

  void insertDevice(const AgentDevice& device, std::string_view tokenHash);
  std::optional<AgentDevice> deviceByToken(std::string_view tokenHash);
  // The workspace's device seen last; none before any check-in.
  std::optional<AgentDevice> latestDevice(std::string_view workspace);
  // A poll: the device is seen now; it comes online again (checked in) when it was last seen
  // before `onlineSince`.
  void markSeen(std::string_view deviceId, std::string_view now, std::string_view onlineSince);

  void insertCommand(const AgentCommand& command);
  // Ends leases that ran out: their commands fail with `result`. Returns how many.
  std::int64_t expireLeases(std::string_view now, std::string_view result);
  // Leases up to `limit` queued commands of the workspace to the device, oldest first.
  std::vector<AgentCommand> leaseCommands(std::string_view workspace, std::string_view deviceId,
                                          std::string_view leaseUntil, std::int64_t limit);
  // The device's result of its leased command; false when the command is not leased to it.
  bool finishCommand(std::string_view id, std::string_view deviceId, std::string_view status,
                     std::string_view result, std::string_view now);
  // The sender gave up waiting: a command not finished yet fails.
  void abandonCommand(std::string_view id, std::string_view result, std::string_view now);
  std::optional<AgentCommand> command(std::string_view id);

 private:
  Connection& connection_;
};

}  // namespace lx::store
