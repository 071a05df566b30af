// The permission test, case by case, and the effective lists built from stored grants.
#include <gtest/gtest.h>

#include <algorithm>

#include "auth/permissions.h"
#include "http/api_error.h"

namespace lx::auth {
namespace {

using Keys = std::vector<std::string>;

bool contains(const Keys& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

Subject tenantUser(Keys roles, std::optional<Keys> permissions = std::nullopt) {
  return {Workspace::Tenant,     "zhang", false, false, false, std::move(roles),
          std::move(permissions)};
}

Subject platformUser(Keys permissions) {
  return {Workspace::Platform, "ops", false, false, false, {}, std::move(permissions)};
}

Subject superAdministrator(bool catalogLocked) {
  return {Workspace::Platform, "admin", false, true, catalogLocked, {}, std::nullopt};
}

TEST(PermissionsTest, TheTestAgreesWithTheWorkbenchRules) {
  Subject tenantAdministrator = tenantUser({});
  tenantAdministrator.isAdmin = true;
  Subject superWithoutWorkspace = superAdministrator(false);
  superWithoutWorkspace.workspace.reset();

  const struct {
    std::string name;
    Subject subject;
    std::string key;
    bool granted;
  } cases[] = {
      // Tenant: built-in roles and the views everyone signed in has.
      {"sales: workbench", tenantUser({"sales"}), "dashboard.view", true},
      {"sales: inventory", tenantUser({"sales"}), "account.view", true},
      {"sales: create listings", tenantUser({"sales"}), "account.listing-create", true},
      {"sales: void accounts", tenantUser({"sales"}), "account.void", false},
      {"sales: games via inventory", tenantUser({"sales"}), "games.view", true},
      {"role holding a key itself", tenantUser({"account.cost"}), "account.cost", true},
      {"nobody signed in",
       {Workspace::Tenant, "", false, false, false, {}, {}},
       "account.view",
       false},
      // Tenant: an explicit list is exact.
      {"empty list: not even inventory", tenantUser({"sales"}, Keys{}), "account.view", false},
      {"list: listed key", tenantUser({}, Keys{"account.cost"}), "account.cost", true},
      {"list: role keys ignored", tenantUser({"sales"}, Keys{}), "account.listing-create", false},
      {"list: catalogue reads follow inventory", tenantUser({}, Keys{"account.view"}),
       "attributes.view", true},
      // Tenant administrator.
      {"administrator: anything", tenantAdministrator, "roles.manage", true},
      {"administrator: never games.manage", tenantAdministrator, "games.manage", false},
      {"administrator: never game-servers.manage", tenantAdministrator, "game-servers.manage",
       false},
      // Platform super administrator.
      {"super: platform keys", superAdministrator(false), "platform.api-keys.manage", true},
      {"super: games.manage", superAdministrator(false), "games.manage", true},
      {"super: attribute changes", superAdministrator(false), "attribute-options.delete", true},
      {"super: platforms.view", superAdministrator(false), "platforms.view", true},
      {"super: nothing else", superAdministrator(false), "account.view", false},
      {"super: platforms.manage is not a catalogue read", superAdministrator(false),
       "platforms.manage", false},
      {"workspace absent: super is a platform user", superWithoutWorkspace, "account.view", false},
      // Catalogue lock.
      {"locked: platform.attributes.manage", superAdministrator(true), "platform.attributes.manage",
       false},
      {"locked: attributes.view", superAdministrator(true), "attributes.view", true},
      {"locked: games.manage", superAdministrator(true), "games.manage", false},
      {"locked: attribute-groups.manage", superAdministrator(true), "attribute-groups.manage",
       false},
      // Other platform users.
      {"catalog.view: games.view", platformUser({"platform.catalog.view"}), "games.view", true},
      {"catalog.view: game-servers.view", platformUser({"platform.catalog.view"}),
       "game-servers.view", true},
      {"catalog.view: platforms.view", platformUser({"platform.catalog.view"}), "platforms.view",
       true},
      {"catalog.view: not attributes.view", platformUser({"platform.catalog.view"}),
       "attributes.view", false},
      {"catalog.manage: games.manage", platformUser({"platform.catalog.manage"}), "games.manage",
       true},
      {"attributes.manage: attribute changes", platformUser({"platform.attributes.manage"}),
       "attributes.delete", true},
      {"logs only: logs", platformUser({"platform.operation-logs.view"}),
       "platform.operation-logs.view", true},
      {"logs only: tenants", platformUser({"platform.operation-logs.view"}),
       "platform.tenants.view", false},
      {"logs only: tenant keys", platformUser({"platform.operation-logs.view"}), "users.manage",
       false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(can(test.subject, test.key), test.granted);
  }
}

TEST(PermissionsTest, RequireRefusesWithTheForbiddenError) {
  try {
    require(platformUser({"platform.operation-logs.view"}), "platform.tenants.view");
    FAIL() << "granted";
  } catch (const http::ApiError& error) {
    EXPECT_EQ(error.status(), 403);
    EXPECT_EQ(error.code(), "FORBIDDEN");
    EXPECT_EQ(error.message(), "没有权限执行此操作");
  }
  EXPECT_NO_THROW(
      require(platformUser({"platform.operation-logs.view"}), "platform.operation-logs.view"));
}

TEST(PermissionsTest, EffectiveListsFromStoredGrants) {
  // An administrator holds the tenant's set; catalogue reads follow from the inventory view.
  const Subject administrator = tenantSubject(
      {"boss", true, {}, {}, Keys{"account.view", "account.cost", "games.manage"}}, false);
  EXPECT_EQ(*administrator.permissions, (Keys{"account.cost", "account.view", "attributes.view",
                                              "game-servers.view", "games.view"}));

  // An employee: the views of the workbench rules, the built-in role, a stored role; all within
  // the tenant's set.
  const Subject employee =
      tenantSubject({"zhang",
                     false,
                     {"warehouse", "role-1"},
                     {{"statistics.view", "selection.view"}},
                     Keys{"account.view", "account.void", "statistics.view", "dashboard.view"}},
                    false);
  EXPECT_EQ(*employee.permissions,
            (Keys{"account.view", "account.void", "attributes.view", "dashboard.view",
                  "game-servers.view", "games.view", "statistics.view"}));

  // An unrestricted tenant gives an administrator every tenant key but the catalogue changes.
  const Subject unrestricted = tenantSubject({"boss", true, {}, {}, std::nullopt}, false);
  EXPECT_TRUE(contains(*unrestricted.permissions, "roles.manage"));
  EXPECT_FALSE(contains(*unrestricted.permissions, "games.manage"));

  // A platform user's list is its role's keys with the catalogue keys they imply.
  const Subject operatorUser = platformSubject("ops", false, {"platform.catalog.view"}, false);
  EXPECT_EQ(*operatorUser.permissions,
            (Keys{"game-servers.view", "games.view", "platform.catalog.view", "platforms.view"}));
  EXPECT_EQ(*platformSubject("ops", false, {"platform.operation-logs.view"}, false).permissions,
            Keys{"platform.operation-logs.view"});

  // Whatever the list, evaluating it again gives the same answers.
  for (const Subject& subject :
       {administrator, employee, operatorUser, platformSubject("admin", true, {}, true)}) {
    for (const auto& key : tenantPermissionKeys()) {
      EXPECT_EQ(can(subject, key), contains(*subject.permissions, key)) << key;
    }
    for (const auto& key : platformPermissionKeys()) {
      EXPECT_EQ(can(subject, key), contains(*subject.permissions, key)) << key;
    }
  }
}

}  // namespace
}  // namespace lx::auth
