// Records the HTTP tests put straight into an assembled service's store: tenants, users and
// their memberships, stores.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "channel_accounts/distribution.h"
#include "channel_accounts/store_records.h"
#include "common/utc_time.h"
#include "store/channel_account_store.h"
#include "store/membership_store.h"
#include "store/tenant_store.h"
#include "tenants/tenant_setup.h"
#include "users/accounts.h"

namespace lx::testing {

inline constexpr const char* kSeedPassword = "secret-123";

inline std::string seedTenant(Application& app, const std::string& name,
                              tenants::Mode mode = tenants::Mode::Normal) {
  auto connection = app.database().connect();
  tenants::Company company;
  company.name = name;
  const auto created = tenants::createTenant(*connection, name, company, appNow(app));
  if (mode != tenants::Mode::Normal) {
    store::TenantStore(*connection).setMode(created.id, mode, appNow(app));
  }
  return created.id;
}

// A user who signs in with kSeedPassword.
inline std::string seedUser(Application& app, const std::string& username) {
  auto connection = app.database().connect();
  const auto account =
      users::newUser(username, app.services().passwords.hash(kSeedPassword), appNow(app));
  users::addUser(*connection, account);
  return account.id;
}

inline void seedMember(Application& app, const std::string& tenantId, const std::string& userId,
                       bool isAdmin, std::vector<std::string> roles = {}) {
  auto connection = app.database().connect();
  store::MembershipStore(*connection)
      .addTenantMember({tenantId, userId, isAdmin, true, std::move(roles)}, appNow(app));
}

// An employee of the tenant whose only role (named after the user) grants `keys`.
inline std::string seedEmployee(Application& app, const std::string& tenantId,
                                const std::string& username, std::vector<std::string> keys) {
  auto userId = seedUser(app, username);
  const auto roleId = "role-" + username;
  {
    auto connection = app.database().connect();
    store::MembershipStore(*connection)
        .insertRole({roleId, tenantId, username, "", true, 0, std::move(keys)}, appNow(app));
  }
  seedMember(app, tenantId, userId, false, {roleId});
  return userId;
}

// A platform operator (the operator's workspace) whose only role grants `keys`.
inline std::string seedPlatformOperator(Application& app, const std::string& username,
                                        std::vector<std::string> keys,
                                        const std::string& roleName = "") {
  auto userId = seedUser(app, username);
  auto connection = app.database().connect();
  store::MembershipStore memberships(*connection);
  const users::Role role{
      "role-" + username, std::nullopt, roleName.empty() ? username : roleName, "", true, 0,
      std::move(keys)};
  memberships.insertRole(role, appNow(app));
  memberships.addPlatformMember(userId, role.id, appNow(app));
  return userId;
}

// A store of the tenant with the id given (once; an id another tenant's store has stays theirs),
// signed in and without a pause between its operations, so that its task items start at once.
inline void seedStore(Application& app, const std::string& tenantId, const std::string& id,
                      const std::string& channelCode = "pangxie") {
  auto connection = app.database().connect();
  store::ChannelAccountStore stores(*connection, tenantId);
  if (stores.find(id)) return;
  channel_accounts::Distribution distribution;
  distribution.intervalSeconds = 0;
  store::ChannelAccountRecord record;
  record.id = id;
  record.tenantId = tenantId;
  record.channelCode = channelCode;
  record.accountType = "merchant";
  record.storeName = id;
  record.externalUserId = "seller-" + id;
  record.connectionStatus = "verified";
  channel_accounts::StoreSecrets(app.services().secrets)
      .setSession(record, {{{"Cookie", "seeded=1"}}});
  record.distribution = channel_accounts::toJson(distribution).dump();
  record.createdAt = record.updatedAt = appNow(app);
  record.checkedAt = record.createdAt;
  try {
    stores.insert(record);
  } catch (const store::StoreError& error) {
    if (error.kind() != store::StoreError::Kind::Constraint) throw;
  }
}

}  // namespace lx::testing
