// Leases of background jobs: a job runs on the one instance that holds its lease.
#pragma once

#include <string_view>

#include "store/database.h"

namespace lx::store {

class JobLeaseStore {
 public:
  explicit JobLeaseStore(Connection& connection) : connection_(connection) {}

  // Takes the lease of `job` for `holder` until `expiresAt` when it is free, expired or already
  // the holder's (then it is renewed); false while another holder's lease runs. Call it inside
  // a write transaction, so that two instances never both take one lease.
  bool acquire(std::string_view job, std::string_view holder, std::string_view now,
               std::string_view expiresAt);
  // Gives the lease back at once (a clean stop), when `holder` holds it.
  void release(std::string_view job, std::string_view holder);

 private:
  Connection& connection_;
};

}  // namespace lx::store
