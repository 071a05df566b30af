#include "auth/permissions.h"

#include <algorithm>
#include <array>
#include <set>

#include "http/api_error.h"

namespace lx::auth {

namespace {

using Keys = std::vector<std::string>;

constexpr std::array<std::string_view, 3> kAttributePrefixes = {"attributes.", "attribute-groups.",
                                                                "attribute-options."};
constexpr std::array<std::string_view, 6> kCatalogueResources = {
    "games", "game-servers", "platforms", "attributes", "attribute-groups", "attribute-options"};

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool holds(const Keys& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool isAttributeKey(std::string_view key) {
  return std::any_of(kAttributePrefixes.begin(), kAttributePrefixes.end(),
                     [&](auto prefix) { return startsWith(key, prefix); });
}

bool isCatalogueManage(std::string_view key) {
  return key == "games.manage" || key == "game-servers.manage";
}

// Keys that change the game catalogue: refused to everyone while it is locked.
bool changesCatalogue(std::string_view key) {
  return isCatalogueManage(key) || key == "platform.catalog.manage" ||
         key == "platform.attributes.manage" || (isAttributeKey(key) && !endsWith(key, ".view"));
}

bool superAdministratorHolds(std::string_view key) {
  if (isCatalogueManage(key) || startsWith(key, "platform.") || key == "users.manage" ||
      key == "roles.manage") {
    return true;
  }
  const std::string_view resource = key.substr(0, key.find('.'));
  const bool catalogue = std::find(kCatalogueResources.begin(), kCatalogueResources.end(),
                                   resource) != kCatalogueResources.end();
  return catalogue && (endsWith(key, ".view") || isAttributeKey(key));
}

bool platformCan(const Subject& subject, std::string_view key) {
  if (subject.catalogLocked && changesCatalogue(key)) return false;
  if (subject.isSuperAdmin) return superAdministratorHolds(key);
  static const Keys kNone;
  const Keys& granted = subject.permissions ? *subject.permissions : kNone;
  if (startsWith(key, "platform.")) return holds(granted, key);
  if (isCatalogueManage(key)) return holds(granted, "platform.catalog.manage");
  if (isAttributeKey(key)) {
    return holds(granted, endsWith(key, ".view") ? "platform.attributes.view"
                                                 : "platform.attributes.manage");
  }
  if (key == "games.view" || key == "game-servers.view") {
    return holds(granted, "platform.catalog.view") || holds(granted, "platform.attributes.view");
  }
  if (key == "platforms.view") return holds(granted, "platform.catalog.view");
  return false;
}

bool tenantCan(const Subject& subject, std::string_view key) {
  if (isCatalogueManage(key)) return false;
  if ((key == "games.view" || key == "game-servers.view" || key == "attributes.view") &&
      tenantCan(subject, "account.view")) {
    return true;
  }
  if (subject.permissions) return holds(*subject.permissions, key);
  if (subject.isAdmin) return true;
  if (holds(subject.roles, key)) return true;
  if (!subject.username.empty() && (key == "account.view" || key == "dashboard.view")) return true;
  return std::any_of(subject.roles.begin(), subject.roles.end(), [&](const std::string& role) {
    const Keys* keys = builtInRoleKeys(role);
    return keys != nullptr && holds(*keys, key);
  });
}

bool inPlatformWorkspace(const Subject& subject) {
  return subject.workspace ? *subject.workspace == Workspace::Platform : subject.isSuperAdmin;
}

// Catalogue keys asked for in the platform workspace besides the `platform.` keys.
const Keys& platformCatalogueKeys() {
  static const Keys keys = [] {
    Keys list = {"users.manage", "roles.manage"};
    for (auto resource : kCatalogueResources) {
      list.push_back(std::string(resource) + ".view");
      list.push_back(std::string(resource) + ".manage");
    }
    return list;
  }();
  return keys;
}

Keys sortedUnique(Keys keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace

const std::vector<std::string>& tenantPermissionKeys() {
  static const Keys keys = {
      "dashboard.view", "statistics.view",
      // inventory
      "account.view", "account.create", "account.edit", "account.batch", "account.screenshots",
      "account.credentials", "account.cost", "account.export", "account.import", "account.organize",
      // account state
      "account.mark-problem", "account.restore", "account.void", "account.void-restore",
      // listings
      "account.listing-create", "account.listing-review", "account.listing-withdraw",
      // sales orders
      "account.sell", "account.sales-view", "account.sales-update", "account.sales-settle",
      "account.sales-revoke",
      // recovery orders
      "account.recovery-view", "account.recovery-complete", "account.recovery-return",
      "account.recovery-settle",
      // after-sale
      "account.after-sale-view", "account.after-sale-create", "account.after-sale-handle",
      "account.after-sale-cancel",
      // stores and pricing
      "platforms.view", "platforms.manage", "platforms.sync", "auto-pricing.view",
      "auto-pricing.manage",
      // public selection
      "selection.view", "selection.manage",
      // organisation
      "company.view", "company.manage", "departments.view", "departments.manage",
      "dictionary-items.view", "dictionary-items.manage", "users.manage", "roles.manage",
      // catalogue
      "games.view", "game-servers.view", "attributes.view", "games.manage", "game-servers.manage"};
  return keys;
}

const std::vector<std::string>& platformPermissionKeys() {
  static const Keys keys = {"platform.tenants.view",
                            "platform.tenants.manage",
                            "platform.tenants.delete",
                            "platform.tenant.enter",
                            "platform.accounts.view",
                            "platform.accounts.manage",
                            "platform.tasks.view",
                            "platform.tasks.manage",
                            "platform.agent",
                            "platform.catalog.view",
                            "platform.catalog.manage",
                            "platform.attributes.view",
                            "platform.attributes.manage",
                            "platform.channels.view",
                            "platform.channels.manage",
                            "platform.users.view",
                            "platform.users.manage",
                            "platform.users.reset-password",
                            "platform.roles.view",
                            "platform.roles.manage",
                            "platform.settings.view",
                            "platform.settings.manage",
                            "platform.api-keys.view",
                            "platform.api-keys.manage",
                            "platform.operation-logs.view",
                            "platform.slow-sql.view",
                            "platform.slow-requests.view",
                            "platform.slow-sql.manage",
                            "platform.slow-requests.manage"};
  return keys;
}

const std::vector<std::string>* builtInRoleKeys(std::string_view roleId) {
  static const Keys recovery = {"account.create", "account.edit", "account.batch",
                                "account.screenshots"};
  static const Keys sales = {"account.listing-create", "account.listing-review",
                             "account.listing-withdraw"};
  static const Keys warehouse = {"account.mark-problem", "account.restore", "account.void"};
  static const Keys credentials = {"account.credentials"};
  if (roleId == "recovery") return &recovery;
  if (roleId == "sales") return &sales;
  if (roleId == "warehouse") return &warehouse;
  if (roleId == "credentials") return &credentials;
  return nullptr;
}

bool can(const Subject& subject, std::string_view key) {
  return inPlatformWorkspace(subject) ? platformCan(subject, key) : tenantCan(subject, key);
}

void require(const Subject& subject, std::string_view key) {
  if (!can(subject, key)) throw http::ApiError(403, "FORBIDDEN", kForbiddenMessage);
}

std::vector<std::string> grantedKeys(const Subject& subject) {
  Keys granted;
  auto collect = [&](const Keys& universe) {
    for (const auto& key : universe) {
      if (can(subject, key)) granted.push_back(key);
    }
  };
  if (inPlatformWorkspace(subject)) {
    collect(platformPermissionKeys());
    collect(platformCatalogueKeys());
  } else {
    collect(tenantPermissionKeys());
  }
  return sortedUnique(std::move(granted));
}

Subject tenantSubject(const TenantGrants& grants, bool catalogLocked) {
  const Keys& all = tenantPermissionKeys();
  const std::set<std::string> allowed =
      grants.tenantSet ? std::set<std::string>(grants.tenantSet->begin(), grants.tenantSet->end())
                       : std::set<std::string>(all.begin(), all.end());
  Keys wanted;
  if (grants.isAdmin) {
    wanted = all;
  } else {
    // What the permission test gives an identity by its roles alone.
    const Subject byRoles{Workspace::Tenant, grants.username, false, false, false,
                          grants.roleIds,    std::nullopt};
    for (const auto& key : all) {
      if (can(byRoles, key)) wanted.push_back(key);
    }
    for (const auto& keys : grants.storedRoleKeys)
      wanted.insert(wanted.end(), keys.begin(), keys.end());
  }
  Keys permitted;
  for (const auto& key : wanted) {
    if (allowed.count(key) != 0 && holds(all, key)) permitted.push_back(key);
  }
  Subject subject{Workspace::Tenant,
                  grants.username,
                  grants.isAdmin,
                  false,
                  catalogLocked,
                  grants.roleIds,
                  sortedUnique(std::move(permitted))};
  subject.permissions = grantedKeys(subject);
  return subject;
}

Subject platformSubject(const std::string& username, bool isSuperAdmin,
                        const std::vector<std::string>& roleKeys, bool catalogLocked) {
  Subject subject{Workspace::Platform, username, false, isSuperAdmin, catalogLocked, {}, roleKeys};
  subject.permissions = grantedKeys(subject);
  return subject;
}

}  // namespace lx::auth
