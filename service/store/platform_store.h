// The outside trading platforms the service works with (seeded by the schema: 螃蟹 `pangxie`
// and 盼之 `panzhi`).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace lx::store {

struct Platform {
  std::string code;
  std::string name;
  std::string iconUrl;
  bool enabled = true;
  std::string loginUrl;
};

// In their fixed order.
std::vector<Platform> listPlatforms(Connection& connection);
// Opens or closes a platform to the tenants; false for an unknown code.
bool setPlatformEnabled(Connection& connection, std::string_view code, bool enabled);

}  // namespace lx::store
