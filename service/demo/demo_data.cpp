/*
 * Creates the demo tenant with its users, memberships, reference lists and accounts in one
 * transaction, and signs up the two demo devices in a separate step. ensureDemoData() checks for
 * earlier demo data and taken names before it writes anything, and sets the "demo created" setting
 * in the same transaction as the data, so neither is stored without the other. signUpDemoAgents()
 * takes the tenant and user ids from the returned outcome; these are filled only when the state is
 * Created, so it must not be called for the other states.
 */
#include "demo/demo_data.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "agents/agent_presence.h"
#include "agents/devices.h"

#include "common/ids.h"
#include "demo/demo_accounts.h"
#include "demo/demo_lookups.h"
#include "store/membership_store.h"
#include "store/platform_settings_store.h"
#include "store/user_store.h"
#include "tenants/tenant_setup.h"
#include "users/accounts.h"
#include "users/first_administrator.h"

namespace lx::demo {

namespace {

struct DemoUser {
  const char* username;
  const char* displayName;
  const char* builtInRole;  // empty: the tenant's administrator
  bool platform;            // also a platform user
};

// Position matters: ensureDemoData() uses the first entry as administrator and the second as the
// recoverer of the demo accounts. The usernames are also keys of the department table in the demo
// lookups.
constexpr DemoUser kUsers[] = {
    {"demo", "演示管理员", "", false},
    {"demo.recovery", "演示回收", "recovery", false},
    {"demo.sales", "演示销售", "sales", false},
    {"demo.warehouse", "演示仓管", "warehouse", false},
    {"demo.credentials", "演示凭据", "credentials", false},
    {"demo.operator", "演示运营", "sales", true},
};

const std::vector<std::string> kOperatorKeys = {
    "platform.tenants.view",   "platform.tenant.enter",
    "platform.accounts.view",  "platform.tasks.view",
    "platform.catalog.view",   "platform.attributes.view",
    "platform.channels.view",  "platform.operation-logs.view",
    "platform.catalog.manage", "platform.channels.manage",
    "platform.agent"};

}  // namespace

DemoOutcome ensureDemoData(store::Database& database, const auth::PasswordHasher& passwords,
                           const crypto::SecretBox& secrets, const std::string& configuredPassword,
                           const std::string& now) {
  DemoOutcome outcome;
  for (const auto& demoUser : kUsers) outcome.usernames.emplace_back(demoUser.username);
  auto connection = database.connect();
  {
    // A cheap check before any password is hashed. An early return here leaves the default state,
    // AlreadyThere, with the usernames filled in.
    store::PlatformSettingsStore settings(*connection);
    if (settings.get(store::PlatformSettingsStore::kDemoCreated)) return outcome;
    store::UserStore users(*connection);
    for (const auto& demoUser : kUsers) {
      // One taken name stops the whole creation, before anything is written.
      if (users.usernameTaken(demoUser.username)) {
        outcome.state = DemoOutcome::State::NameInUse;
        return outcome;
      }
    }
  }

  const bool generated = configuredPassword.empty();
  const std::string password = generated ? users::generatePassword() : configuredPassword;
  std::vector<users::User> accounts;
  for (const auto& demoUser : kUsers) {
    // Hashing is done before the transaction opens, so its cost is not spent while the transaction
    // is held.
    auto user = users::newUser(demoUser.username, passwords.hash(password), now);
    user.displayName = demoUser.displayName;
    user.mustChangeCredentials = generated;
    accounts.push_back(std::move(user));
  }

  store::Transaction transaction(*connection);
  store::PlatformSettingsStore settings(*connection);
  // Read again inside the transaction, because another connection may have created the demo data
  // since the first check.
  if (settings.get(store::PlatformSettingsStore::kDemoCreated)) return outcome;
  tenants::Company company;
  company.name = kTenantName;
  company.shortName = kTenantName;
  company.contact = "演示管理员";
  const auto tenant = tenants::createTenant(*connection, kTenantName, company, now);
  store::MembershipStore memberships(*connection);
  const users::Role operatorRole{newId(), std::nullopt, "演示运营", "", true, 0, kOperatorKeys};
  memberships.insertRole(operatorRole, now);
  // accounts was filled in the order of kUsers, so the same index means the same person in both.
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const auto& demoUser = kUsers[i];
    const auto& user = accounts[i];
    users::addUser(*connection, user);
    // An empty role name, seen as a leading '\0', makes the member an administrator. The platform
    // user has a role, so inside the tenant it is an ordinary member.
    users::TenantMembership membership{
        tenant.id, user.id, demoUser.builtInRole[0] == '\0', true, {}};
    if (!membership.isAdmin) membership.roleIds = {demoUser.builtInRole};
    memberships.addTenantMember(membership, now);
    if (demoUser.platform) memberships.addPlatformMember(user.id, operatorRole.id, now);
  }
  // Must follow the memberships, since it assigns departments to existing employees, and precede
  // the accounts, which read the games from the catalog and use the dictionary's ids.
  addDemoLookups(*connection, tenant.id, now);
  addDemoAccounts(*connection, tenant.id, accounts[0].id, {accounts[1].id, accounts[1].displayName},
                  secrets, now);
  settings.set(store::PlatformSettingsStore::kDemoCreated, true, now);
  transaction.commit();

  outcome.state = DemoOutcome::State::Created;
  outcome.tenantId = tenant.id;
  outcome.adminUserId = accounts[0].id;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    if (kUsers[i].platform) outcome.operatorUserId = accounts[i].id;
  }
  if (generated) outcome.generatedPassword = password;
  return outcome;
}

namespace {

void writeDevice(const std::filesystem::path& file, const agents::NewDevice& device) {
  // An old file is removed so that a new one is created. Permissions are narrowed while it is
  // still empty, and only then is the token written. If the file could not be created,
  // permissions() throws.
  std::filesystem::remove(file);
  std::ofstream out(file);
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace);
  out << nlohmann::json({{"deviceId", device.deviceId}, {"token", device.token}}).dump() << "\n";
}

}  // namespace

// Both devices are added in one transaction and the files are written after the commit, so no file
// names a device that was never stored.
void signUpDemoAgents(store::Database& database, const DemoOutcome& created,
                      const std::filesystem::path& dataDir, TimePoint now) {
  auto connection = database.connect();
  store::Transaction transaction(*connection);
  const auto tenantDevice = agents::addDevice(*connection, created.tenantId, created.adminUserId,
                                              "演示管理员", "演示登录机", "demo", now);
  const auto platformDevice =
      agents::addDevice(*connection, std::string(agents::kPlatformWorkspace),
                        created.operatorUserId, "演示运营", "演示平台登录机", "demo", now);
  transaction.commit();
  writeDevice(dataDir / kDemoAgentFile, tenantDevice);
  writeDevice(dataDir / kDemoPlatformAgentFile, platformDevice);
}

}  // namespace lx::demo
