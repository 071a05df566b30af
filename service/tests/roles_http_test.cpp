// Tenant roles against the assembled service: creating, ordering, switching and deleting roles,
// the permission catalogue the matrix draws, and role keys that apply from the next call of the
// role's users, always within the tenant's own permission set.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "store/tenant_store.h"
#include "tests/accounts_fixture.h"

namespace lx {
namespace {

const std::string kRoles = "/api/v1/role-permissions";

// The catalogue item of `key` in a role document ("null" when the catalogue has none).
json catalogueItem(const json& document, const std::string& key) {
  // Searches all three levels, sections, pages and items, and returns a copy of the first item
  // with this id.
  for (const auto& section : document.at("catalog")) {
    for (const auto& page : section.at("pages")) {
      for (const auto& item : page.at("items")) {
        if (item.value("id", "") == key) return item;
      }
    }
  }
  // value() throws on a null json, so a key that the catalogue lacks ends the calling test instead
  // of passing on a default.
  return nullptr;
}

TEST_F(AccountsHttpTest, RolesAreCreatedOrderedSwitchedAndDeletedOnlyWhenUnassigned) {
  auto admin = signedIn("admin.a");
  const auto finance = bodyOf(admin.post(kRoles + "/roles", {{"name", " 财务 "}}), 201);
  EXPECT_EQ(finance.value("name", ""), "财务");
  EXPECT_TRUE(finance.value("enabled", false));
  const auto store = bodyOf(admin.post(kRoles + "/roles", {{"name", "仓库"}}), 201);
  // A blank name, a name of 41 letters and a description of 201 letters. None may leave a role
  // behind, because the list read below must hold exactly the two good ones.
  for (const auto& bad : {json{{"name", "   "}}, json{{"name", std::string(41, 'a')}},
                          json{{"name", "a"}, {"description", std::string(201, 'b')}}}) {
    expectError(admin.post(kRoles + "/roles", bad), 400, "VALIDATION_ERROR");
  }
  EXPECT_EQ(bodyOf(admin.post(kRoles + "/roles", {{"name", " "}}), 400).value("message", ""),
            "请填写角色名称");

  // Keeps the order of the answer, so the comparisons below check the sequence as well as the
  // membership.
  const auto ids = [](const json& roles) {
    std::vector<std::string> list;
    for (const auto& role : roles) list.push_back(role.value("id", ""));
    return list;
  };
  const auto document = bodyOf(admin.get(kRoles));
  EXPECT_EQ(ids(document.at("roles")), (std::vector<std::string>{finance["id"], store["id"]}));
  // A new role starts with an entry that holds no keys, while the built-in administrator has no
  // entry at all.
  EXPECT_EQ(document.at("policies").at(finance.value("id", "")), json::array());
  EXPECT_FALSE(document.at("policies").contains("tenant_admin"));
  EXPECT_EQ(catalogueItem(document, "account.cost").value("label", ""), "查看回收价与利润");

  const auto reordered =
      bodyOf(admin.put(kRoles + "/order", {{"order", {store["id"], finance["id"]}}}));
  EXPECT_EQ(ids(reordered.at("roles")), (std::vector<std::string>{store["id"], finance["id"]}));
  // An order must name both roles; leaving one out is a conflict, not a partial sort.
  expectError(admin.put(kRoles + "/order", {{"order", {store["id"]}}}), 409);

  const auto switched =
      bodyOf(admin.patch(kRoles + "/roles/" + finance.value("id", ""), {{"enabled", false}}));
  // The default is the opposite of the expected value, so an answer without the field fails too.
  EXPECT_FALSE(switched.value("enabled", true));
  expectError(admin.patch(kRoles + "/roles/tenant_admin", {{"name", "x"}}), 404);
  auto other = signedIn("admin.b");
  // For another tenant the role does not exist: 404, where the clerk of the same tenant gets 403
  // below.
  expectError(other.patch(kRoles + "/roles/" + finance.value("id", ""), {{"name", "x"}}), 404);
  auto clerk = signedIn("clerk.a");
  expectError(clerk.get(kRoles), 403);

  // A role assigned to someone stays until the assignment is gone.
  member(tenantA_, user("finance.a"), false, {finance.value("id", "")});
  const auto refused = admin.del(kRoles + "/roles/" + finance.value("id", ""));
  EXPECT_EQ(bodyOf(refused, 409).value("message", ""),
            "角色「财务」已分配给 1 个用户，请先移除分配");
  ASSERT_TRUE(admin.del(kRoles + "/roles/" + store.value("id", "")));
  // This read proves both outcomes: the unassigned role is gone and the refused delete left the
  // other in place.
  EXPECT_EQ(ids(bodyOf(admin.get(kRoles)).at("roles")), (std::vector<std::string>{finance["id"]}));
}

TEST_F(AccountsHttpTest, RoleKeysApplyFromTheNextCallAndOnlyWithinTheTenantsSet) {
  auto admin = signedIn("admin.a");
  const auto role = bodyOf(admin.post(kRoles + "/roles", {{"name", "财务"}}), 201);
  const auto roleId = role.value("id", "");
  member(tenantA_, user("finance.a"), false, {roleId});
  // This one session serves the whole test. Its rights change several times below without a new
  // sign-in, so they must be worked out again for each call.
  auto finance = signedIn("finance.a");
  const auto exportPath = kAccounts + "/export?fields=none";
  expectError(finance.get(exportPath), 403);

  // The dashboard brings the inventory view with it; the administrator's entry and unknown
  // roles are left aside.
  const auto saved =
      bodyOf(admin.put(kRoles, {{"policies",
                                 {{roleId, {"dashboard.view", "account.export", "account.export"}},
                                  {"tenant_admin", {"account.view"}},
                                  {"gone", {"account.view"}}}}}));
  // The repeated account.export is stored once, account.view is added because of dashboard.view,
  // and the other two entries vanish without an error. The array comparison also fixes the order
  // of the keys.
  EXPECT_EQ(saved.at("policies"),
            json({{roleId, {"dashboard.view", "account.export", "account.view"}}}));
  bodyOf(finance.get(exportPath));

  bodyOf(admin.put(kRoles, {{"policies", {{roleId, {"account.view"}}}}}));
  expectError(finance.get(exportPath), 403);
  // An unknown key is refused with 400, unlike an unknown role, which is skipped.
  expectError(admin.put(kRoles, {{"policies", {{roleId, {"account.everything"}}}}}), 400);

  // The tenant's own set bounds every role, whatever the role holds.
  bodyOf(admin.put(kRoles, {{"policies", {{roleId, {"account.view", "account.export"}}}}}));
  bodyOf(finance.get(exportPath));
  {
    // Written directly through the store, not over HTTP. The new set lacks account.export, so the
    // export must fail although the role still lists that key.
    auto connection = app_->database().connect();
    store::TenantStore(*connection)
        .setPermissions(tenantA_,
                        std::vector<std::string>{"account.view", "dashboard.view", "roles.manage"},
                        testing::appNow(*app_));
  }
  expectError(finance.get(exportPath), 403);
  const auto document = bodyOf(admin.get(kRoles));
  // With false as the default, the item must carry an explicit true to pass; for account.view a
  // missing flag is as good as false.
  EXPECT_TRUE(catalogueItem(document, "account.export").value("disabled", false));
  EXPECT_FALSE(catalogueItem(document, "account.view").value("disabled", false));
  EXPECT_EQ(document.at("policies").at(roleId), json({"account.view", "account.export"}))
      << "the role keeps its keys; they count again when the tenant gets them back";
}

}  // namespace
}  // namespace lx
