// Remembers the token ids (`jti`) of opened sealed bodies until the body could no longer pass the
// freshness check anyway, so that a captured body cannot be sent a second time. The store keeps
// them, so that every service instance on one store sees the same ids.
#pragma once

#include <string_view>

#include "common/clock.h"
#include "store/database.h"

namespace lx::jwe {

class ReplayGuard {
 public:
  virtual ~ReplayGuard() = default;
  // True the first time `jti` is offered; false when it is still remembered from before.
  virtual bool firstUse(std::string_view jti, TimePoint expiresAt, TimePoint now) = 0;
};

class StoreReplayGuard final : public ReplayGuard {
 public:
  explicit StoreReplayGuard(store::Database& database) : database_(database) {}
  bool firstUse(std::string_view jti, TimePoint expiresAt, TimePoint now) override;

 private:
  store::Database& database_;
};

}  // namespace lx::jwe
