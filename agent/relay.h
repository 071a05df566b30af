// The commands the service leases to the login machine, carried out: `relay` sends a platform
// request with the store's cookies and keeps the cookies the platform sets; `show-window` has no
// window to show on this build and only says so in the log. The outcome is the body of
// POST /api/v1/agent/commands/{id}/result: {ok, result}.
#pragma once

#include <nlohmann/json.hpp>

#include "agent_state.h"

namespace lx::agent {

inline constexpr const char* kUnsupportedCommand = "登录机不支持该命令";

nlohmann::json carryOut(const nlohmann::json& command, AgentState& state);

}  // namespace lx::agent
