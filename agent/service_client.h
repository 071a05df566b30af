// The login machine's side of the service: signing up like the web client signs in (the sealed
// sign-in, the session and XSRF cookies, the workspace), then the machine's protocol with its
// token: polling for commands and giving their results.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "agent_state.h"

namespace lx::agent {

// A refusal or a failure worth stopping for; `what()` is the message for the user.
class AgentError : public std::runtime_error {
 public:
  explicit AgentError(const std::string& message, bool unauthorized = false)
      : std::runtime_error(message), unauthorized_(unauthorized) {}
  // The service refused the machine's token: it must sign up again.
  bool unauthorized() const { return unauthorized_; }

 private:
  bool unauthorized_;
};

struct SignUp {
  std::string user;
  std::string password;
  std::optional<std::string> tenant;  // the workspace to sign the machine up for
  std::string deviceName;
};

struct Poll {
  std::vector<nlohmann::json> commands;
  int pollAfterMs = 1000;
};

class ServiceClient {
 public:
  explicit ServiceClient(std::string origin);

  const std::string& origin() const { return origin_; }

  // Signs in as the user, enters the workspace and signs this machine up for it.
  Registration signUp(const SignUp& form) const;

  // One poll (the machine's heartbeat). Throws AgentError (unauthorized for a 401) when the
  // service refuses, std::runtime_error when it cannot be reached.
  // `waitMs`: how long the service may hold the poll for a command that comes meanwhile.
  Poll poll(const std::string& token, int waitMs = 0) const;

  // Gives a command's result; false when the service did not take it.
  bool giveResult(const std::string& token, const std::string& commandId,
                  const nlohmann::json& result) const;

 private:
  std::string origin_;
};

}  // namespace lx::agent
