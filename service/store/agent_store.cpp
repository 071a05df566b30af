/*
 * Stores devices and the queue of commands they carry out. A command starts as queued, is leased
 * to one device, and ends with the status that device reports, or as failed when its lease runs
 * out or it is abandoned. Each of these steps names the status it expects in its WHERE clause, so
 * a late or repeated call changes nothing.
 */
#include "store/agent_store.h"

namespace lx::store {

namespace {

// readDevice takes these columns by position, so change both together. The token hash is not
// selected and so does not reach an AgentDevice.
constexpr std::string_view kDeviceColumns =
    "SELECT id, workspace, user_id, user_name, device_name, version, created_at, checked_in_at,"
    " last_seen_at FROM agent_devices";

// The last two are NULL after insertDevice and stay so until the first markSeen.
AgentDevice readDevice(const Row& row) {
  return {row.text(0), row.text(1), row.text(2),         row.text(3),        row.text(4),
          row.text(5), row.text(6), row.optionalText(7), row.optionalText(8)};
}

constexpr std::string_view kCommandColumns =
    "SELECT id, workspace, kind, body, status, device_id, lease_until, result, created_at,"
    " finished_at FROM agent_commands";

// Device, lease end, result and finish time are optional because a queued command has none of them
// yet.
AgentCommand readCommand(const Row& row) {
  return {row.text(0), row.text(1),         row.text(2),         row.text(3),
          row.text(4), row.optionalText(5), row.optionalText(6), row.optionalText(7),
          row.text(8), row.optionalText(9)};
}

}  // namespace

void AgentStore::insertDevice(const AgentDevice& device, std::string_view tokenHash) {
  connection_.execute(
      "INSERT INTO agent_devices (id, workspace, user_id, user_name, device_name, version,"
      " token_hash, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      device.id, device.workspace, device.userId, device.userName, device.deviceName,
      device.version, tokenHash, device.createdAt);
}

// A revoked device gives the same empty answer as an unknown token.
std::optional<AgentDevice> AgentStore::deviceByToken(std::string_view tokenHash) {
  auto query = connection_.prepare(std::string(kDeviceColumns) +
                                   " WHERE token_hash = ? AND revoked_at IS NULL");
  query.bind(tokenHash);
  if (!query.next()) return std::nullopt;
  return readDevice(query.row());
}

std::optional<AgentDevice> AgentStore::latestDevice(std::string_view workspace) {
  auto query =
      connection_.prepare(std::string(kDeviceColumns) +
                          " WHERE workspace = ? AND last_seen_at IS NOT NULL"
                          " AND revoked_at IS NULL ORDER BY last_seen_at DESC, id LIMIT 1");
  query.bind(workspace);
  if (!query.next()) return std::nullopt;
  return readDevice(query.row());
}

// checked_in_at holds the start of the current online stretch. With onlineSince 10:00, a device
// last seen at 09:58 gets a new start, while one last seen at 10:01 keeps its old one. The CASE
// sees the previous last_seen_at, since SQL evaluates the assignments of an UPDATE against the old
// row.
void AgentStore::markSeen(std::string_view deviceId, std::string_view now,
                          std::string_view onlineSince) {
  connection_.execute(
      "UPDATE agent_devices SET checked_in_at = CASE WHEN last_seen_at IS NULL"
      " OR last_seen_at < ? THEN ? ELSE checked_in_at END, last_seen_at = ? WHERE id = ?",
      onlineSince, now, now, deviceId);
}

// The status is 'queued' whatever command.status holds.
void AgentStore::insertCommand(const AgentCommand& command) {
  connection_.execute(
      "INSERT INTO agent_commands (id, workspace, kind, body, status, created_at)"
      " VALUES (?, ?, ?, ?, 'queued', ?)",
      command.id, command.workspace, command.kind, command.body, command.createdAt);
}

// A lease that ends exactly at `now` counts as expired. The command fails instead of returning to
// the queue, so it is not handed out twice. Answers how many commands were failed.
std::int64_t AgentStore::expireLeases(std::string_view now, std::string_view result) {
  return connection_.execute(
      "UPDATE agent_commands SET status = 'failed', result = ?, finished_at = ?"
      " WHERE status = 'leased' AND lease_until <= ?",
      result, now, now);
}

std::vector<AgentCommand> AgentStore::leaseCommands(std::string_view workspace,
                                                    std::string_view deviceId,
                                                    std::string_view leaseUntil,
                                                    std::int64_t limit) {
  std::vector<std::string> ids;
  {
    // The ids are collected first and the query goes out of scope before the updates start on the
    // same connection.
    auto query = connection_.prepare(
        "SELECT id FROM agent_commands WHERE workspace = ? AND status = 'queued'"
        " ORDER BY created_at, id LIMIT ?");
    query.bind(workspace, limit);
    while (query.next()) ids.push_back(query.row().text(0));
  }
  std::vector<AgentCommand> leased;
  for (const auto& id : ids) {
    // The status is tested again because another caller may have leased or abandoned the command
    // since the SELECT. Such a command is skipped, so fewer than `limit` may come back.
    if (connection_.execute("UPDATE agent_commands SET status = 'leased', device_id = ?,"
                            " lease_until = ? WHERE id = ? AND status = 'queued'",
                            deviceId, leaseUntil, id) == 1) {
      // Read again after the update, so the entry carries its new status, device and lease end.
      if (auto entry = command(id)) leased.push_back(std::move(*entry));
    }
  }
  return leased;
}

// False when the command is unknown, leased to another device or no longer leased, for example
// after expireLeases.
bool AgentStore::finishCommand(std::string_view id, std::string_view deviceId,
                               std::string_view status, std::string_view result,
                               std::string_view now) {
  return connection_.execute(
             "UPDATE agent_commands SET status = ?, result = ?, finished_at = ?"
             " WHERE id = ? AND device_id = ? AND status = 'leased'",
             status, result, now, id, deviceId) == 1;
}

// Also takes commands not yet leased; a finished one keeps its result. A device reporting
// afterwards gets false from finishCommand.
void AgentStore::abandonCommand(std::string_view id, std::string_view result,
                                std::string_view now) {
  connection_.execute(
      "UPDATE agent_commands SET status = 'failed', result = ?, finished_at = ?"
      " WHERE id = ? AND status IN ('queued', 'leased')",
      result, now, id);
}

std::optional<AgentCommand> AgentStore::command(std::string_view id) {
  auto query = connection_.prepare(std::string(kCommandColumns) + " WHERE id = ?");
  query.bind(id);
  if (!query.next()) return std::nullopt;
  return readCommand(query.row());
}

}  // namespace lx::store
