#pragma once

#include "profile/platform_profile.h"
#include "store/database.h"

namespace lx::store {

// The single stored platform profile row.
class PlatformProfileStore {
 public:
  explicit PlatformProfileStore(Connection& connection) : connection_(connection) {}

  // The stored profile, or the defaults when the row is absent.
  profile::PlatformProfile load();
  void save(const profile::PlatformProfile& profile);

 private:
  Connection& connection_;
};

}  // namespace lx::store
