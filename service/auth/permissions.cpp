/*
 * Decides which permission keys a subject holds, from rules parsed out of the embedded catalogue
 * text. The public tests come down to canText, which picks the platform or the tenant rules by the
 * subject's workspace. The two subject builders run the same tests over the known keys and store
 * the result in the subject's permissions, so later tests start from that resolved list. The
 * parsed rules and the lists derived from them are function-level statics, built on first use and
 * only read afterwards.
 */
#include "auth/permissions.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>

#include "http/api_error.h"

namespace lx::auth {

namespace {

using Keys = std::vector<std::string>;

// The grant rules of the catalogue, read once.
struct Rules {
  Keys tenantKeys;
  Keys platformKeys;
  Keys attributePrefixes;
  Keys catalogueResources;
  Keys catalogueChangeKeys;
  Keys platformWorkspaceKeys;
  // platformCan refuses these while the catalogue is locked, before it looks at what the subject
  // holds.
  Keys lockRefuses;
  // Refused in a tenant before any grant is looked at, its administrator included.
  Keys tenantRefused;
  // Granted to whoever holds inventoryView, even without being granted themselves.
  Keys followInventoryView;
  std::string inventoryView;
  // Held by a subject with a user name and no resolved permission list, whatever its roles.
  Keys everyNamedUser;
  // The transparent std::less<> lets find take a string_view without building a string.
  std::map<std::string, Keys, std::less<>> builtInRoles;
  // superKeys are matched whole, superPrefixes by the start of the key.
  Keys superKeys;
  Keys superPrefixes;
  Keys ownKeyPrefixes;                                // platform keys granted exactly when held
  std::vector<std::pair<Keys, Keys>> platformGrants;  // keys, granted by any of
  std::string attributeViews;
  std::string attributeChanges;
  std::map<std::string, Keys, std::less<>> referenceLists;
};

// Flattens the groups into one list in catalogue order; a group without "keys" makes at() throw.
Keys groupKeys(const nlohmann::json& groups) {
  Keys keys;
  for (const auto& group : groups) {
    for (const auto& key : group.at("keys")) keys.push_back(key.get<std::string>());
  }
  return keys;
}

const Rules& rules() {
  // Initialised once, also under concurrent first calls. A missing member or a wrong type throws
  // out of the initialiser, and the next call then parses again.
  static const Rules rules = [] {
    // The variable hides the namespace of the same name, but a name before :: is looked up only
    // among namespaces and types, so catalog::kText is still found.
    const auto catalog = nlohmann::json::parse(catalog::kText);
    const auto& catalogue = catalog.at("catalogue");
    const auto& tenant = catalog.at("tenant");
    const auto& platform = catalog.at("platform");
    Rules r;
    r.tenantKeys = groupKeys(catalog.at("tenantKeys"));
    r.platformKeys = groupKeys(catalog.at("platformKeys"));
    r.attributePrefixes = catalogue.at("attributePrefixes").get<Keys>();
    r.catalogueResources = catalogue.at("resources").get<Keys>();
    r.catalogueChangeKeys = catalogue.at("changeKeys").get<Keys>();
    r.platformWorkspaceKeys = catalogue.at("platformWorkspaceKeys").get<Keys>();
    r.lockRefuses = catalogue.at("lockRefuses").get<Keys>();
    r.tenantRefused = tenant.at("refused").get<Keys>();
    r.followInventoryView = tenant.at("followInventoryView").get<Keys>();
    r.inventoryView = tenant.at("inventoryView").get<std::string>();
    r.everyNamedUser = tenant.at("everyNamedUser").get<Keys>();
    for (const auto& [role, keys] : tenant.at("builtInRoles").items()) {
      r.builtInRoles.emplace(role, keys.get<Keys>());
    }
    r.superKeys = platform.at("superAdministrator").at("keys").get<Keys>();
    r.superPrefixes = platform.at("superAdministrator").at("prefixes").get<Keys>();
    r.ownKeyPrefixes = platform.at("ownKeyPrefixes").get<Keys>();
    for (const auto& grant : platform.at("grants")) {
      r.platformGrants.emplace_back(grant.at("keys").get<Keys>(), grant.at("anyOf").get<Keys>());
    }
    r.attributeViews = platform.at("attributeViews").get<std::string>();
    r.attributeChanges = platform.at("attributeChanges").get<std::string>();
    for (const auto& [list, keys] : catalog.at("referenceLists").items()) {
      r.referenceLists.emplace(list, keys.get<Keys>());
    }
    return r;
  }();
  return rules;
}

bool holds(const Keys& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool startsWithAny(std::string_view key, const Keys& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [key](const std::string& prefix) { return key.starts_with(prefix); });
}

bool isAttributeKey(std::string_view key) { return startsWithAny(key, rules().attributePrefixes); }

bool isView(std::string_view key) { return key.ends_with(".view"); }

// Keys that change the game catalogue: refused to everyone while it is locked.
bool changesCatalogue(std::string_view key) {
  // An attribute's .view key stays available under the lock unless lockRefuses lists it.
  return holds(rules().lockRefuses, key) || (isAttributeKey(key) && !isView(key));
}

// Works from the rules alone; the subject's own permissions play no part for a super
// administrator.
bool superAdministratorHolds(std::string_view key) {
  const Rules& r = rules();
  if (holds(r.superKeys, key) || startsWithAny(key, r.superPrefixes)) return true;
  // Takes the part before the first dot, so "x.view" is looked up as "x"; without a dot, npos
  // makes substr return the whole key.
  const bool catalogue = holds(r.catalogueResources, key.substr(0, key.find('.')));
  // For a catalogue resource this grants viewing, and other actions just where the key has an
  // attribute prefix.
  return catalogue && (isView(key) || isAttributeKey(key));
}

bool platformCan(const Subject& subject, std::string_view key) {
  // Stands first so that the lock binds super administrators as well.
  if (subject.catalogLocked && changesCatalogue(key)) return false;
  if (subject.isSuperAdmin) return superAdministratorHolds(key);
  static const Keys kNone;
  const Keys& granted = subject.permissions ? *subject.permissions : kNone;
  const Rules& r = rules();
  // Returns either way, so a key with such a prefix cannot be granted through the groups below.
  if (startsWithAny(key, r.ownKeyPrefixes)) return holds(granted, key);
  // The first group that lists the key decides and later ones are not consulted. Holding the key
  // itself is not enough here: one of anyOf must be held. With keys {a, b} and anyOf {c}, a
  // subject holding just a is refused a, while one holding c gets both.
  for (const auto& [keys, anyOf] : r.platformGrants) {
    if (!holds(keys, key)) continue;
    return std::any_of(anyOf.begin(), anyOf.end(),
                       [&](const std::string& held) { return holds(granted, held); });
  }
  if (isAttributeKey(key)) {
    // One held key opens the views of all attributes, another their changes.
    return holds(granted, isView(key) ? r.attributeViews : r.attributeChanges);
  }
  // A key that no rule mentions is refused.
  return false;
}

bool tenantHolds(const Subject& subject, std::string_view key) {
  // Once a permission list is present it alone decides, even for an administrator; the rules below
  // serve subjects without one.
  if (subject.permissions) return holds(*subject.permissions, key);
  if (subject.isAdmin) return true;
  // A role whose id equals the key counts as holding it.
  if (holds(subject.roles, key)) return true;
  if (!subject.username.empty() && holds(rules().everyNamedUser, key)) return true;
  return std::any_of(subject.roles.begin(), subject.roles.end(), [&](const std::string& role) {
    const Keys* keys = builtInRoleKeys(role);
    return keys != nullptr && holds(*keys, key);
  });
}

bool tenantCan(const Subject& subject, std::string_view key) {
  const Rules& r = rules();
  // The refusal must precede both grants, or an administrator without a list would get these keys
  // from tenantHolds.
  if (holds(r.tenantRefused, key)) return false;
  if (holds(r.followInventoryView, key) && tenantHolds(subject, r.inventoryView)) return true;
  return tenantHolds(subject, key);
}

bool inPlatformWorkspace(const Subject& subject) {
  // A subject with no workspace set is judged by whether it is a super administrator.
  return subject.workspace ? *subject.workspace == Workspace::Platform : subject.isSuperAdmin;
}

// Catalogue keys asked for in the platform workspace besides the `platform.` keys.
const Keys& platformCatalogueKeys() {
  // These are candidates, not grants: a resource "x" adds x.view and x.manage, and platformCan
  // still decides on each.
  static const Keys keys = [] {
    Keys list = rules().platformWorkspaceKeys;
    for (const auto& resource : rules().catalogueResources) {
      list.push_back(resource + ".view");
      list.push_back(resource + ".manage");
    }
    return list;
  }();
  return keys;
}

Keys sortedUnique(Keys keys) {
  // std::unique removes only neighbouring duplicates, so the sort has to come first.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

bool canText(const Subject& subject, std::string_view key) {
  return inPlatformWorkspace(subject) ? platformCan(subject, key) : tenantCan(subject, key);
}

}  // namespace

const std::vector<std::string>& tenantPermissionKeys() {
  static const Keys keys = [] {
    Keys list = rules().tenantKeys;
    list.insert(list.end(), rules().catalogueChangeKeys.begin(), rules().catalogueChangeKeys.end());
    return list;
  }();
  return keys;
}

const std::vector<std::string>& platformPermissionKeys() { return rules().platformKeys; }

// Returns nullptr for a role that is not built in. The pointer leads into the static rules, so
// callers may keep it.
const std::vector<std::string>* builtInRoleKeys(std::string_view roleId) {
  const auto& roles = rules().builtInRoles;
  const auto found = roles.find(roleId);
  return found == roles.end() ? nullptr : &found->second;
}

const std::vector<std::string>& referenceListKeys(std::string_view list) {
  static const Keys kNone;
  const auto& lists = rules().referenceLists;
  const auto found = lists.find(list);
  return found == lists.end() ? kNone : found->second;
}

// An unknown list has no keys, and any_of over nothing is false, so it is refused. Otherwise one
// held key is enough.
bool mayReadList(const Subject& subject, std::string_view list) {
  const Keys& keys = referenceListKeys(list);
  return std::any_of(keys.begin(), keys.end(),
                     [&](const std::string& key) { return canText(subject, key); });
}

bool can(const Subject& subject, PermissionKey key) { return canText(subject, key.text()); }

bool canAny(const Subject& subject, std::initializer_list<PermissionKey> keys) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](PermissionKey key) { return can(subject, key); });
}

void require(const Subject& subject, PermissionKey key) {
  if (!can(subject, key)) throw http::ApiError(403, "FORBIDDEN", kForbiddenMessage);
}

// Tests each known key of the subject's workspace, so the result includes keys that follow from
// others and leaves out unknown ones the subject may carry.
std::vector<std::string> grantedKeys(const Subject& subject) {
  Keys granted;
  auto collect = [&](const Keys& universe) {
    for (const auto& key : universe) {
      if (canText(subject, key)) granted.push_back(key);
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
  // No tenant set means that all tenant keys are allowed, whereas a set that is present but empty
  // allows none.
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
    // byRoles has no permission list, so tenantHolds falls through to its role and user name
    // rules.
    for (const auto& key : all) {
      if (canText(byRoles, key)) wanted.push_back(key);
    }
    // Taken over unchecked, since the loop below drops keys that are unknown or not allowed to the
    // tenant.
    for (const auto& keys : grants.storedRoleKeys)
      wanted.insert(wanted.end(), keys.begin(), keys.end());
  }
  Keys permitted;
  // Applies to administrators too. With wanted {a, b, c}, allowed {b, c} and c not a known key,
  // only b remains.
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
  // The second pass reads the list just set: it drops the refused keys and adds those that follow
  // inventoryView when that key is in the list.
  subject.permissions = grantedKeys(subject);
  return subject;
}

Subject platformSubject(const std::string& username, bool isSuperAdmin,
                        const std::vector<std::string>& roleKeys, bool catalogLocked) {
  // The role keys stand in as permissions so that platformCan can read them, and are then replaced
  // by what they grant. Later tests read the new list, so an anyOf key counts there only if this
  // pass kept it.
  Subject subject{Workspace::Platform, username, false, isSuperAdmin, catalogLocked, {}, roleKeys};
  subject.permissions = grantedKeys(subject);
  return subject;
}

}  // namespace lx::auth
