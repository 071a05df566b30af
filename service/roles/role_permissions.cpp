/*
 * Serves a tenant's roles: reading them with their permission keys, creating, changing, deleting
 * and ordering them, and saving the keys. Each handler first settles the tenant and the caller's
 * permission, and the writing ones then work inside one transaction that is committed only after
 * every check has passed. Text and key rules sit in helpers that throw the API error themselves,
 * so handlers hold no error branches for them. The permission matrix comes from a built-in
 * catalogue, marked per tenant on each read.
 */
#include "roles/role_permissions.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "app/route_binding.h"
#include "auth/permission_catalog.h"
#include "auth/permissions.h"
#include "auth/request_context.h"
#include "common/ids.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "store/membership_store.h"

namespace lx::roles {

namespace {

using nlohmann::json;

// The id that savePolicies passes over, so this role's keys can't be changed through the policies
// map.
constexpr std::string_view kAdministratorRole = "tenant_admin";
constexpr std::size_t kMaxNameCharacters = 40;
constexpr std::size_t kMaxDescriptionCharacters = 200;

// Parsed once, on the first call, and shared by all later ones. It is handed out as const because
// tenantCatalogue marks its own copy; marks made here would leak from one tenant to the next.
const json& matrixSections() {
  static const json sections = json::parse(auth::catalog::kText).at("tenantMatrix");
  return sections;
}

json roleJson(const users::Role& role) {
  return {{"id", role.id},
          {"name", role.name},
          {"description", role.description},
          {"enabled", role.enabled}};
}

http::ApiError roleNotFound() { return http::ApiError::notFound("角色不存在"); }

// The role of the caller's tenant; 404 for any other id, the built-in administrator included.
users::Role tenantRole(store::MembershipStore& memberships, const std::string& tenantId,
                       const std::string& roleId) {
  auto role = memberships.role(roleId, tenantId);
  if (!role) throw roleNotFound();
  return *role;
}

// Name and description from a body: the name trimmed and required, both within their lengths.
void readTexts(const http::JsonBody& body, users::Role& role, bool required) {
  // With `required` (creation) a missing name becomes "" and is refused below. Without it (a
  // change) a missing name skips the block and keeps the stored one, but a name that is sent empty
  // is still refused.
  if (const auto name = body.text("name"); name || required) {
    const auto text = name.value_or("");
    if (text.empty()) throw http::ApiError::validation("请填写角色名称");
    if (characterCount(text) > kMaxNameCharacters) {
      throw http::ApiError::validation("角色名称最多 40 个字");
    }
    role.name = text;
  }
  // Optional in both cases: a missing description leaves the role's value as it is.
  if (const auto description = body.text("description")) {
    if (characterCount(*description) > kMaxDescriptionCharacters) {
      throw http::ApiError::validation("角色说明最多 200 个字");
    }
    role.description = *description;
  }
}

// A role's keys as sent: known keys only, each once, the dashboard never without the
// inventory view.
std::vector<std::string> checkedKeys(const json& keys) {
  if (!keys.is_array()) http::throwMalformedMember("policies");
  std::vector<std::string> checked;
  for (const auto& key : keys) {
    if (!key.is_string()) http::throwMalformedMember("policies");
    const auto& text = key.get_ref<const std::string&>();
    if (!auth::isKnownPermission(text)) {
      throw http::ApiError::validation("权限「" + text.substr(0, 64) + "」不存在");
    }
    // The first occurrence wins and the sent order is kept: b, a, b is stored as b, a.
    if (std::find(checked.begin(), checked.end(), text) == checked.end()) checked.push_back(text);
  }
  const auto holds = [&](std::string_view key) {
    return std::find(checked.begin(), checked.end(), key) != checked.end();
  };
  // Runs after the loop, so the order in which the two keys were sent doesn't matter.
  // ["dashboard.view"] alone is stored as ["dashboard.view", "account.view"], so the result can be
  // longer than the input.
  if (holds("dashboard.view") && !holds("account.view")) checked.emplace_back("account.view");
  return checked;
}

json document(const std::vector<users::Role>& roles, const auth::Access& access) {
  json list = json::array();
  // Keys are grouped by role id, while the roles go in an array: a JSON object here sorts by key
  // and would lose the roles' order.
  json policies = json::object();
  for (const auto& role : roles) {
    list.push_back(roleJson(role));
    policies[role.id] = role.permissions;
  }
  // Without a tenant permission set the catalogue gets an empty one, which marks every item
  // disabled.
  return {
      {"roles", std::move(list)},
      {"catalog", tenantCatalogue(access.tenantPermissions.value_or(std::vector<std::string>{}))},
      {"policies", std::move(policies)}};
}

http::Reply readDocument(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  // Reading is also open to those who manage users; each writing handler asks for roles.manage.
  auth::requireAny(request, {"roles.manage", "users.manage"});
  auto connection = services.database.connect();
  return http::Reply::json(
      document(store::MembershipStore(*connection).tenantRoles(access.tenant->id), access));
}

// The whole map: the entries of the tenant's roles replace their keys; the administrator's entry
// and ids of roles that no longer exist are left aside.
http::Reply savePolicies(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "roles.manage");
  const auto body = request.json();
  const http::JsonBody fields(body);
  const auto* policies = fields.member("policies");
  if (policies == nullptr || !policies->is_object()) http::throwMalformedMember("policies");
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::MembershipStore memberships(*connection);
  auto roles = memberships.tenantRoles(access.tenant->id);
  const auto now = formatUtc(services.clock());
  for (const auto& entry : policies->items()) {
    const auto& roleId = entry.key();
    // Checked before the two skips below, so a malformed list or unknown key refuses the whole
    // request even under an entry that would be ignored. The throw comes before the commit, so
    // entries already updated in this loop are not committed.
    auto keysOf = checkedKeys(entry.value());
    if (roleId == kAdministratorRole) continue;
    // Searching only the roles loaded for this tenant keeps an id from another tenant from being
    // written.
    const auto role = std::find_if(roles.begin(), roles.end(),
                                   [&](const users::Role& r) { return r.id == roleId; });
    if (role == roles.end()) continue;
    // `role` points into `roles`, so the new keys also show up in the reply built after the
    // commit.
    role->permissions = std::move(keysOf);
    memberships.updateRole(*role, now);
  }
  transaction.commit();
  json stored = json::object();
  // Covers all the tenant's roles, including those the request didn't mention, with the keys as
  // completed by checkedKeys.
  for (const auto& role : roles) stored[role.id] = role.permissions;
  return http::Reply::json({{"policies", std::move(stored)}});
}

http::Reply createRole(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "roles.manage");
  const auto body = request.json();
  const http::JsonBody fields(body);
  users::Role role;
  // Done before connecting, so a bad name costs no database work.
  readTexts(fields, role, true);
  role.id = newId();
  role.tenantId = access.tenant->id;
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::MembershipStore memberships(*connection);
  // A new role has no keys and comes last.
  int last = -1;
  // Takes the highest position, not the count, because deletions leave gaps: positions 0, 1, 4
  // give the new role 5. With no roles, -1 leads to position 0.
  for (const auto& existing : memberships.tenantRoles(access.tenant->id)) {
    last = std::max(last, existing.position);
  }
  role.position = last + 1;
  memberships.insertRole(role, formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::json(roleJson(role), 201);
}

http::Reply updateRole(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "roles.manage");
  const auto body = request.json();
  const http::JsonBody fields(body);
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::MembershipStore memberships(*connection);
  // The stored role is loaded, changed in place and written back whole, so its permissions,
  // position and any member not sent keep their values.
  auto role = tenantRole(memberships, access.tenant->id, request.param("roleId"));
  readTexts(fields, role, false);
  if (const auto enabled = fields.flag("enabled")) role.enabled = *enabled;
  memberships.updateRole(role, formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::json(roleJson(role));
}

http::Reply deleteRole(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "roles.manage");
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::MembershipStore memberships(*connection);
  const auto role = tenantRole(memberships, access.tenant->id, request.param("roleId"));
  // Counted in the same transaction as the deletion. One holder is enough to refuse, and the
  // message gives the number to unassign.
  if (const auto holders = memberships.roleHolders(access.tenant->id, role.id); holders > 0) {
    throw http::ApiError::conflict("角色「" + role.name + "」已分配给 " + std::to_string(holders) +
                                   " 个用户，请先移除分配");
  }
  memberships.deleteRole(access.tenant->id, role.id);
  transaction.commit();
  return http::Reply::noContent();
}

// `order` holds every role id of the tenant once.
http::Reply saveOrder(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "roles.manage");
  const auto body = request.json();
  const http::JsonBody fields(body);
  const auto order = fields.texts("order");
  if (!order) http::throwMalformedMember("order");
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::MembershipStore memberships(*connection);
  auto roles = memberships.tenantRoles(access.tenant->id);
  const std::set<std::string> sent(order->begin(), order->end());
  std::set<std::string> stored;
  for (const auto& role : roles) stored.insert(role.id);
  // Comparing sets finds missing and unknown ids, but not repeats: a, a, b equals {a, b} as a set,
  // and only the sizes, 3 against 2, tell them apart.
  if (sent != stored || order->size() != roles.size()) {
    throw http::ApiError::conflict("角色列表已变化，请刷新后再排序");
  }
  const auto now = formatUtc(services.clock());
  for (auto& role : roles) {
    // A role's position is its index in `order`: c, a, b gives c 0, a 1, b 2. The search can't
    // miss, since the check above proved that every stored id was sent.
    role.position =
        static_cast<int>(std::find(order->begin(), order->end(), role.id) - order->begin());
    memberships.updateRole(role, now);
  }
  // `roles` is still in the order it was loaded in; sorting makes the reply show the new one.
  std::sort(roles.begin(), roles.end(),
            [](const users::Role& a, const users::Role& b) { return a.position < b.position; });
  transaction.commit();
  json list = json::array();
  for (const auto& role : roles) list.push_back(roleJson(role));
  return http::Reply::json({{"roles", std::move(list)}});
}

}  // namespace

json tenantCatalogue(const std::vector<std::string>& tenantSet) {
  // A copy, since the loops below write into it.
  json sections = matrixSections();
  for (auto& section : sections) {
    for (auto& page : section.at("pages")) {
      bool anyEnabled = false;
      for (auto& item : page.at("items")) {
        const auto& key = item.at("id").get_ref<const std::string&>();
        const bool granted = std::find(tenantSet.begin(), tenantSet.end(), key) != tenantSet.end();
        // The mark is only ever added: a granted item has no "disabled" set to false here.
        if (!granted) item["disabled"] = true;
        anyEnabled = anyEnabled || granted;
      }
      // A page is marked only when none of its items is granted, so one granted item out of five
      // keeps it open. Sections themselves get no mark.
      if (!anyEnabled) page["disabled"] = true;
    }
  }
  return sections;
}

// The handlers read the path parameter by name, so {roleId} must match their
// request.param("roleId").
void registerRolePermissionRoutes(http::Router& router, Services& services) {
  router.get("/api/v1/role-permissions", withServices(services, readDocument));
  router.put("/api/v1/role-permissions", withServices(services, savePolicies));
  router.post("/api/v1/role-permissions/roles", withServices(services, createRole));
  router.patch("/api/v1/role-permissions/roles/{roleId}", withServices(services, updateRole));
  router.del("/api/v1/role-permissions/roles/{roleId}", withServices(services, deleteRole));
  router.put("/api/v1/role-permissions/order", withServices(services, saveOrder));
}

}  // namespace lx::roles
