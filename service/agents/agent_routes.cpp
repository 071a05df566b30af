// The login machine, seen from the workbench and from the machine itself.
//
// Workbench (signed in):
//   POST /agents/sessions {deviceName, version}  a machine signs up for the caller's workspace
//                                                 and gets its token (shown once, kept hashed)
//   GET  /agents/current                          the tenant's machine {agent, required}
//   GET  /saas/platform-agent                     the operator's machine {agent, queued}
//   POST /agents/current/show                     asks the workspace's online machine to show
//                                                 its window
// Machine (Authorization: Bearer <token>; no session):
//   GET  /api/v1/agent/me                             who the token stands for
//   GET  /api/v1/agent/commands                       a poll: the machine is seen (online), and
//   gets
//                                                 the commands queued for its workspace, leased
//   POST /api/v1/agent/commands/{id}/result {ok, result}
//                                                 the result of a command leased to this machine
#include "agents/agent_routes.h"

#include <algorithm>
#include <chrono>

#include "agents/agent_presence.h"
#include "agents/devices.h"
#include "app/route_binding.h"
#include "auth/access.h"
#include "auth/request_context.h"
#include "common/digest.h"
#include "common/ids.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "platform_gateway/agent_transport.h"
#include "store/agent_store.h"
#include "store/catalogue_platform_store.h"
#include "store/user_store.h"

namespace lx::agents {

namespace {

using nlohmann::json;

constexpr std::size_t kTokenBytes = 32;
constexpr std::size_t kLongestDeviceName = 64;
constexpr std::size_t kLongestVersion = 32;
constexpr std::int64_t kCommandsPerPoll = 20;
// A leased command not answered within this time fails; relays carry their own wait on top.
constexpr std::chrono::seconds kLeaseTime{30};
// How long an idle machine waits before its next poll.
constexpr std::int64_t kPollAfterMs = 1000;
// The longest a poll waits for a command (it holds a worker meanwhile).
constexpr std::chrono::milliseconds kLongestPollWait{50};

http::ApiError agentRefused() {
  return {401, "UNAUTHENTICATED", "登录机凭证无效，请在登录机上重新登录"};
}

// The workspace the caller works in: the tenant's id, or the operator's.
std::string workspaceOf(const auth::Access& access) {
  return access.tenant ? access.tenant->id : std::string(kPlatformWorkspace);
}

const auth::Access& requireAgentRight(http::Request& request) {
  const auto& access = auth::requireWorkspace(request);
  if (access.tenant) return auth::require(request, "platforms.view");
  return auth::require(request, "platform.agent");
}

// POST /agents/sessions
http::Reply signUpDevice(http::Request& request, Services& services) {
  const auto& access = requireAgentRight(request);
  const http::JsonBody body(request.json());
  const auto deviceName = body.text("deviceName").value_or("");
  const auto version = body.text("version").value_or("");
  if (deviceName.empty()) throw http::ApiError::validation("请填写设备名称");
  if (characterCount(deviceName) > kLongestDeviceName) {
    throw http::ApiError::validation("设备名称最多 64 个字");
  }
  if (version.empty() || characterCount(version) > kLongestVersion) {
    throw http::ApiError::validation("版本号格式不正确");
  }
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  const auto device =
      addDevice(*connection, workspaceOf(access), access.user.id,
                access.user.displayName.empty() ? access.user.username : access.user.displayName,
                deviceName, version, services.clock());
  transaction.commit();
  auto reply = http::Reply::json({{"deviceId", device.deviceId}, {"token", device.token}}, 201);
  reply.header("Cache-Control", "no-store");
  return reply;
}

// GET /agents/current
http::Reply tenantAgent(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "platforms.view");
  const auto now = services.clock();
  auto connection = services.database.connect();
  const auto device = store::AgentStore(*connection).latestDevice(access.tenant->id);
  return http::Reply::json(
      {{"agent", agentJson(device, now)}, {"required", services.settings.relayThroughAgent}});
}

// GET /saas/platform-agent
http::Reply platformAgent(http::Request& request, Services& services) {
  auth::requirePlatform(request);
  auth::requireAny(request, {"platform.agent", "platform.catalog.view", "platform.channels.view"});
  const auto now = services.clock();
  auto connection = services.database.connect();
  store::AgentStore agents(*connection);
  const auto device = agents.latestDevice(kPlatformWorkspace);
  return http::Reply::json(
      {{"agent", agentJson(device, now)}, {"queued", store::catalogueSyncQueued(*connection)}});
}

// POST /agents/current/show
http::Reply showWindow(http::Request& request, Services& services) {
  const auto& access = auth::requireWorkspace(request);
  if (access.tenant) {
    auth::require(request, "platforms.view");
  } else {
    auth::requireAny(request,
                     {"platform.agent", "platform.catalog.view", "platform.channels.view"});
  }
  const auto now = services.clock();
  const auto workspace = workspaceOf(access);
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::AgentStore agents(*connection);
  const auto device = agents.latestDevice(workspace);
  if (!device || !isOnline(*device, now)) throw http::ApiError::conflict("登录机不在线");
  store::AgentCommand command;
  command.id = newId(now);
  command.workspace = workspace;
  command.kind = "show-window";
  command.body = json::object().dump();
  command.createdAt = formatUtc(now);
  agents.insertCommand(command);
  transaction.commit();
  platform_gateway::agentCommandQueued();
  return http::Reply::noContent();
}

// The machine behind the request's token, still allowed in its workspace.
store::AgentDevice callingDevice(http::Request& request, store::Connection& connection) {
  const auto header = request.header("Authorization").value_or("");
  constexpr std::string_view kBearer = "Bearer ";
  if (header.size() != kBearer.size() + kTokenBytes * 2 || !header.starts_with(kBearer)) {
    throw agentRefused();
  }
  const auto device =
      store::AgentStore(connection).deviceByToken(sha256Hex(header.substr(kBearer.size())));
  if (!device) throw agentRefused();
  // The user who signed the machine up must still be allowed in the workspace.
  const auto user = store::UserStore(connection).findById(device->userId);
  if (!user || !user->enabled) throw agentRefused();
  try {
    if (device->workspace == kPlatformWorkspace) {
      auth::AccessResolver(connection).enter(*user, auth::Workspace::Platform, std::nullopt);
    } else {
      auth::AccessResolver(connection).enter(*user, auth::Workspace::Tenant, device->workspace);
    }
  } catch (const http::ApiError&) {
    throw agentRefused();
  }
  return *device;
}

// A call of the machine: it is seen now (online), and comes online again if it was not.
void markSeen(store::AgentStore& agents, const store::AgentDevice& device, TimePoint now) {
  agents.markSeen(device.id, formatUtc(now), formatUtc(now - kOnlineWindow));
}

// GET /api/v1/agent/me
http::Reply whoAmI(http::Request& request, Services& services) {
  auto connection = services.database.connect();
  const auto device = callingDevice(request, *connection);
  return http::Reply::json({{"deviceId", device.id},
                            {"workspace", device.workspace},
                            {"userName", device.userName},
                            {"deviceName", device.deviceName}});
}

// GET /api/v1/agent/commands
http::Reply pollCommands(http::Request& request, Services& services) {
  // `waitMs` (at most kLongestPollWait): a machine in the middle of work may wait that long for
  // the next command queued on this instance instead of polling again and again.
  std::int64_t waitMs = 0;
  if (const auto sent = request.query("waitMs")) {
    const auto number = wholeNumber(*sent);
    if (!number || *number < 0) throw http::ApiError::validation("waitMs 须为不小于 0 的整数");
    waitMs = std::min<std::int64_t>(*number, kLongestPollWait.count());
  }
  const auto lease = [&] {
    const auto now = services.clock();
    auto connection = services.database.connect();
    store::Transaction transaction(*connection);
    const auto device = callingDevice(request, *connection);
    store::AgentStore agents(*connection);
    markSeen(agents, device, now);
    agents.expireLeases(formatUtc(now), json({{"error", "未收到登录机的结果"}}).dump());
    json commands = json::array();
    for (const auto& command : agents.leaseCommands(
             device.workspace, device.id, formatUtc(now + kLeaseTime), kCommandsPerPoll)) {
      commands.push_back({{"id", command.id},
                          {"kind", command.kind},
                          {"body", json::parse(command.body, nullptr, false)}});
    }
    transaction.commit();
    return commands;
  };
  auto commands = lease();
  if (commands.empty() && waitMs > 0) {
    platform_gateway::waitForAgentCommand(std::chrono::milliseconds(waitMs));
    commands = lease();
  }
  return http::Reply::json({{"commands", std::move(commands)}, {"pollAfterMs", kPollAfterMs}});
}

// POST /api/v1/agent/commands/{id}/result {ok, result}
http::Reply commandResult(http::Request& request, Services& services) {
  const http::JsonBody body(request.json());
  const auto ok = body.flag("ok");
  if (!ok) throw http::ApiError::validation("请说明命令是否完成");
  const auto* result = body.member("result");
  const auto now = services.clock();
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  const auto device = callingDevice(request, *connection);
  store::AgentStore agents(*connection);
  markSeen(agents, device, now);
  if (!agents.finishCommand(request.param("id"), device.id, *ok ? "done" : "failed",
                            result != nullptr ? result->dump() : "{}", formatUtc(now))) {
    throw http::ApiError::notFound("命令不存在或已结束");
  }
  transaction.commit();
  platform_gateway::relayResultArrived();
  return http::Reply::noContent();
}

}  // namespace

void registerAgentRoutes(http::Router& router, Services& services) {
  router.post("/api/v1/agents/sessions", withServices(services, signUpDevice));
  router.get("/api/v1/agents/current", withServices(services, tenantAgent));
  router.post("/api/v1/agents/current/show", withServices(services, showWindow));
  router.get("/api/v1/saas/platform-agent", withServices(services, platformAgent));

  http::RouteOptions machine;
  machine.isPublic = true;  // the machine's token, checked by each handler
  router.get("/api/v1/agent/me", withServices(services, whoAmI), machine);
  router.get("/api/v1/agent/commands", withServices(services, pollCommands), machine);
  router.post("/api/v1/agent/commands/{id}/result", withServices(services, commandResult), machine);

  services.taskRunners.agentGate = [&services](store::Connection& connection,
                                               const std::string& tenantId) {
    return tenantGate(connection, tenantId, services.settings.relayThroughAgent, services.clock());
  };
}

}  // namespace lx::agents
