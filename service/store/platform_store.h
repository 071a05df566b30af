// The outside trading platforms the service works with (seeded by the schema: 螃蟹 `pangxie`
// and 盼之 `panzhi`).
#pragma once

#include <string>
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

}  // namespace lx::store
