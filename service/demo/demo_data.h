// Demo data for `--demo`, created once: the tenant "演示号商" with its administrator `demo`,
// one employee per built-in role (`demo.recovery`, `demo.sales`, `demo.warehouse`,
// `demo.credentials`) and a platform user `demo.operator` who may enter both the platform and
// the demo tenant, with the reference lists of `demo_lookups.h`. Every demo user has the same
// password: the configured one, or a generated one that must then be replaced at the first
// sign-in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "auth/passwords.h"
#include "common/clock.h"
#include "crypto/secret_box.h"
#include "store/database.h"

namespace lx::demo {

inline constexpr const char* kTenantName = "演示号商";

struct DemoOutcome {
  enum class State { Created, AlreadyThere, NameInUse };
  State state = State::AlreadyThere;
  std::vector<std::string> usernames;
  std::optional<std::string> generatedPassword;
  std::string tenantId;        // when created
  std::string adminUserId;     // the demo tenant's administrator, when created
  std::string operatorUserId;  // the demo platform user, when created
};

// The demo tenant's login machine, signed up for its administrator when the demo is created,
// and the operator's machine, signed up for the demo platform user: each one's device id and
// token go to its file in `dataDir` (mode 0600), from which `make run` starts the machines.
inline constexpr const char* kDemoAgentFile = "demo-agent.json";
inline constexpr const char* kDemoPlatformAgentFile = "demo-platform-agent.json";
void signUpDemoAgents(store::Database& database, const DemoOutcome& created,
                      const std::filesystem::path& dataDir, TimePoint now);

DemoOutcome ensureDemoData(store::Database& database, const auth::PasswordHasher& passwords,
                           const crypto::SecretBox& secrets, const std::string& configuredPassword,
                           const std::string& now);

}  // namespace lx::demo
