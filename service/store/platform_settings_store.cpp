/*
 * Keeps named settings as JSON text, with typed readers on top of get() that treat a value of the
 * wrong shape like a missing one.
 */
#include "store/platform_settings_store.h"

#include "store/json_list.h"

namespace lx::store {

std::optional<nlohmann::json> PlatformSettingsStore::get(std::string_view name) {
  auto query = connection_.prepare("SELECT value FROM platform_settings WHERE name = ?");
  if (!query.bind(name).next()) return std::nullopt;
  // With exceptions turned off, malformed text gives a discarded value, which is then reported as
  // nothing stored.
  auto value = nlohmann::json::parse(query.row().text(0), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

void PlatformSettingsStore::set(std::string_view name, const nlohmann::json& value,
                                std::string_view now) {
  connection_.execute(
      "INSERT INTO platform_settings (name, value, updated_at) VALUES (?, ?, ?)"
      " ON CONFLICT (name) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
      name, value.dump(), now);
}

bool PlatformSettingsStore::catalogLocked() {
  const auto value = get(kCatalogLocked);
  // The type check comes first because get<bool>() throws on other JSON types; a missing or
  // non-boolean value means unlocked.
  return value && value->is_boolean() && value->get<bool>();
}

std::optional<std::vector<std::string>> PlatformSettingsStore::tenantAdminDefaults() {
  const auto value = get(kTenantAdminDefaults);
  if (!value || !value->is_array()) return std::nullopt;
  return fromJsonList(value->dump());
}

}  // namespace lx::store
