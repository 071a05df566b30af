// Signing a login machine up: a device of a workspace with a random token, kept only hashed.
#pragma once

#include <string>

#include "common/clock.h"
#include "store/database.h"

namespace lx::agents {

struct NewDevice {
  std::string deviceId;
  std::string token;  // shown once to the machine
};

NewDevice addDevice(store::Connection& connection, const std::string& workspace,
                    const std::string& userId, const std::string& userName,
                    const std::string& deviceName, const std::string& version, TimePoint now);

}  // namespace lx::agents
