/*
 * Describes the whole-number settings in one table and reads them, and reads and writes the
 * customer-service callback. The table drives both the defaults and range checks here and the
 * routes, so a new number setting starts as an entry in it. Reading never fails for a missing or
 * out-of-range number but falls back to its default. The callback is one JSON record whose secret
 * is sealed on writing and opened on reading.
 */
#include "platform_settings/platform_settings.h"

#include <stdexcept>

#include "store/platform_settings_store.h"

namespace lx::platform_settings {

namespace {

constexpr std::string_view kCallbackKey = "csCallback";
// The sealed secret is bound to this record: a value copied elsewhere does not open.
constexpr std::string_view kSecretContext = "platform-settings:csCallback.secret";

}  // namespace

// Each field lists name, label, unit, least, most and default. The list is static and returned by
// reference because the route handlers keep references to its entries.
const std::vector<NumberSetting>& numberSettings() {
  static const std::vector<NumberSetting> settings = {
      {"recent-navigation-settings", "recentNavigation", {{"limit", "保留数量", "条", 1, 50, 8}}},
      {"renovate-settings",
       "renovate",
       {{"delaySeconds", "下架后等待", "秒", 0, 300, 15},
        {"batchGapMinutes", "两批翻新间隔", "分钟", 0, 1440, 0},
        {"accountGapSeconds", "每个号间隔", "秒", 0, 600, 0}}},
      {"session-check-settings",
       "sessionCheck",
       {{"intervalMinutes", "巡检间隔", "分钟", 1, 60, 3}}},
      {"sync-settings", "sync", {{"intervalMinutes", "同步间隔", "分钟", 1, 1440, 20}}},
  };
  return settings;
}

const NumberSetting& numberSetting(std::string_view key) {
  for (const auto& setting : numberSettings())
    if (setting.key == key) return setting;
  // The keys come from code, not from requests, so an unknown one is a programming error.
  throw std::logic_error("no platform setting " + std::string(key));
}

// The values stand in the order of `setting.fields`, one per field, which callers rely on to pair
// them by index.
std::vector<std::int64_t> readNumbers(store::Connection& connection, const NumberSetting& setting) {
  const auto stored = store::PlatformSettingsStore(connection).get(setting.key);
  std::vector<std::int64_t> values;
  for (const auto& field : setting.fields) {
    std::int64_t value = field.byDefault;
    if (stored && stored->is_object()) {
      const auto found = stored->find(field.name);
      if (found != stored->end() && found->is_number_integer()) {
        const auto number = found->get<std::int64_t>();
        // A number outside the range is dropped, not clamped: a stored 90 for `intervalMinutes` of
        // "sessionCheck" (1 to 60) reads as 3.
        if (number >= field.min && number <= field.max) value = number;
      }
    }
    values.push_back(value);
  }
  return values;
}

std::int64_t sessionCheckMinutes(store::Connection& connection) {
  return readNumbers(connection, numberSetting("sessionCheck")).front();
}

std::int64_t syncIntervalMinutes(store::Connection& connection) {
  return readNumbers(connection, numberSetting("sync")).front();
}

CustomerServiceCallback readCallback(store::Connection& connection,
                                     const crypto::SecretBox& secrets) {
  CustomerServiceCallback callback;
  const auto stored = store::PlatformSettingsStore(connection).get(kCallbackKey);
  if (!stored || !stored->is_object()) return callback;
  callback.url = stored->value("url", "");
  if (const auto sealed = stored->value("secret", ""); !sealed.empty()) {
    // A secret that does not open reads as empty, the same as none; deliverCallbacks then sends
    // nothing.
    callback.secret = secrets.open(sealed, kSecretContext).value_or("");
  }
  return callback;
}

void writeCallback(store::Connection& connection, const crypto::SecretBox& secrets,
                   const CustomerServiceCallback& callback, std::string_view now) {
  // Both fields are written together, so a caller changing one must pass the other's current
  // value. An empty secret is stored as plain "", which readCallback does not try to open.
  store::PlatformSettingsStore(connection)
      .set(kCallbackKey,
           {{"url", callback.url},
            {"secret",
             callback.secret.empty() ? "" : secrets.seal(callback.secret, kSecretContext)}},
           now);
}

}  // namespace lx::platform_settings
