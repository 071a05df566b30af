#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"
#include "tenants/tenant.h"

namespace lx::store {

// Tenants with their company record.
class TenantStore {
 public:
  explicit TenantStore(Connection& connection) : connection_(connection) {}

  // Deleted tenants included (`deleted` tells).
  std::optional<tenants::Tenant> find(std::string_view id);
  // The next code of the service-wide sequence ("T000001", …); call inside the writing
  // transaction that stores the tenant.
  std::string nextCode();
  void insert(const tenants::Tenant& tenant, std::string_view now);
  void setEnabled(std::string_view id, bool enabled, std::string_view now);
  void setMode(std::string_view id, tenants::Mode mode, std::string_view now);
  void setPermissions(std::string_view id,
                      const std::optional<std::vector<std::string>>& permissions,
                      std::string_view now);

 private:
  Connection& connection_;
};

}  // namespace lx::store
