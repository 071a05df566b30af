/*
 * Signs a login machine up by storing a device record beside the hash of a fresh random token and
 * handing the plain token back to the caller. Each call makes a new id and token.
 */
#include "agents/devices.h"

#include "common/digest.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "store/agent_store.h"

namespace lx::agents {

namespace {

constexpr std::size_t kTokenBytes = 32;

}  // namespace

NewDevice addDevice(store::Connection& connection, const std::string& workspace,
                    const std::string& userId, const std::string& userName,
                    const std::string& deviceName, const std::string& version, TimePoint now) {
  store::AgentDevice device;
  device.id = newId(now);
  device.workspace = workspace;
  device.userId = userId;
  device.userName = userName;
  device.deviceName = deviceName;
  device.version = version;
  device.createdAt = formatUtc(now);
  auto token = randomHex(kTokenBytes);
  // Hashing has to come before the return below, which moves the token out.
  store::AgentStore(connection).insertDevice(device, sha256Hex(token));
  return {device.id, std::move(token)};
}

}  // namespace lx::agents
