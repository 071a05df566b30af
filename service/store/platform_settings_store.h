#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace lx::store {

// Service-wide values stored by name as JSON.
class PlatformSettingsStore {
 public:
  static constexpr std::string_view kCatalogLocked = "catalogLocked";
  // The permission set that a new tenant (and so its administrator) starts with.
  static constexpr std::string_view kTenantAdminDefaults = "tenantAdminDefaults";
  static constexpr std::string_view kDemoCreated = "demoCreated";

  explicit PlatformSettingsStore(Connection& connection) : connection_(connection) {}

  std::optional<nlohmann::json> get(std::string_view name);
  void set(std::string_view name, const nlohmann::json& value, std::string_view now);

  bool catalogLocked();
  // The stored default set, or nothing when the operator never chose one.
  std::optional<std::vector<std::string>> tenantAdminDefaults();

 private:
  Connection& connection_;
};

}  // namespace lx::store
