#pragma once

#include <string_view>

#include "common/clock.h"
#include "store/database.h"

namespace lx::store {

// Token ids of opened sealed bodies, kept until they expire.
class SealedBodyIdStore {
 public:
  explicit SealedBodyIdStore(Connection& connection) : connection_(connection) {}

  // Drops expired ids, then stores `jti`; false when it is already stored (a replay).
  bool remember(std::string_view jti, TimePoint expiresAt, TimePoint now);

 private:
  Connection& connection_;
};

}  // namespace lx::store
