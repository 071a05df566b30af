// The permission test over the shared table of cases (permissions/cases.json, which the
// interface's tests evaluate too), and the effective lists built from stored grants.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

#include "auth/permissions.h"
#include "http/api_error.h"

namespace lx::auth {
namespace {

using Keys = std::vector<std::string>;
using nlohmann::json;

// A key missing from the catalogue is not a permission: written as a literal it does not build.
static_assert(isKnownPermission("account.view"));
static_assert(isKnownPermission("platform.tenant.enter"));
static_assert(isKnownPermission("attribute-groups.update"));
static_assert(!isKnownPermission("account.viewx"));
static_assert(!isKnownPermission("games."));
static_assert(!isKnownPermission("platform.everything"));

bool contains(const Keys& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

json sharedCases() {
  std::ifstream file(std::string(LX_REPO_DIR) + "/permissions/cases.json");
  if (!file) throw std::runtime_error("permissions/cases.json is missing");
  return json::parse(file);
}

// An identity record of the table as the service's subject.
Subject subjectOf(const json& identity) {
  Subject subject;
  if (identity.contains("workspace")) {
    subject.workspace =
        identity["workspace"] == "platform" ? Workspace::Platform : Workspace::Tenant;
  }
  subject.username = identity.at("username").get<std::string>();
  subject.isAdmin = identity.at("isAdmin").get<bool>();
  subject.isSuperAdmin = identity.value("isSuperAdmin", false);
  // Locked only when exactly true.
  subject.catalogLocked = identity.contains("catalogLocked") && identity["catalogLocked"] == true;
  subject.roles = identity.at("roles").get<Keys>();
  if (identity.contains("permissions")) subject.permissions = identity["permissions"].get<Keys>();
  return subject;
}

TEST(PermissionsTest, TheSharedTableOfCases) {
  const json table = sharedCases();
  const json& identities = table.at("identities");
  ASSERT_FALSE(table.at("cases").empty());
  for (const auto& row : table.at("cases")) {
    const std::string name = row.at(0);
    const std::string key = row.at(1);
    SCOPED_TRACE(name + " / " + key);
    EXPECT_EQ(can(subjectOf(identities.at(name)), PermissionKey::fromText(key)),
              row.at(2).get<bool>());
  }
  for (const auto& row : table.at("referenceLists")) {
    const std::string name = row.at(0);
    SCOPED_TRACE(name + " reads " + row.at(1).get<std::string>());
    EXPECT_EQ(mayReadList(subjectOf(identities.at(name)), row.at(1).get<std::string>()),
              row.at(2).get<bool>());
  }
}

TEST(PermissionsTest, EveryCatalogueKeyIsKnownAndListedOnce) {
  Keys all = tenantPermissionKeys();
  all.insert(all.end(), platformPermissionKeys().begin(), platformPermissionKeys().end());
  for (const auto& key : all) EXPECT_TRUE(isKnownPermission(key)) << key;
  Keys sorted = all;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (const std::string role : {"recovery", "sales", "warehouse", "credentials"}) {
    ASSERT_NE(builtInRoleKeys(role), nullptr) << role;
    for (const auto& key : *builtInRoleKeys(role)) EXPECT_TRUE(contains(all, key)) << key;
  }
  EXPECT_EQ(builtInRoleKeys("nobody"), nullptr);
}

TEST(PermissionsTest, RequireRefusesWithTheForbiddenError) {
  const Subject logReader{
      Workspace::Platform, "ops", false, false, false, {}, Keys{"platform.operation-logs.view"}};
  try {
    require(logReader, "platform.tenants.view");
    FAIL() << "granted";
  } catch (const http::ApiError& error) {
    EXPECT_EQ(error.status(), 403);
    EXPECT_EQ(error.code(), "FORBIDDEN");
    EXPECT_EQ(error.message(), "没有权限执行此操作");
  }
  EXPECT_NO_THROW(require(logReader, "platform.operation-logs.view"));
  EXPECT_TRUE(canAny(logReader, {"platform.tenants.view", "platform.operation-logs.view"}));
  EXPECT_FALSE(canAny(logReader, {"platform.tenants.view", "account.view"}));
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
      EXPECT_EQ(can(subject, PermissionKey::fromText(key)), contains(*subject.permissions, key))
          << key;
    }
    for (const auto& key : platformPermissionKeys()) {
      EXPECT_EQ(can(subject, PermissionKey::fromText(key)), contains(*subject.permissions, key))
          << key;
    }
  }
}

}  // namespace
}  // namespace lx::auth
