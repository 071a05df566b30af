/*
 * Keeps one row per job name and lets a single conditional upsert decide who holds it.
 */
#include "store/job_lease_store.h"

namespace lx::store {

bool JobLeaseStore::acquire(std::string_view job, std::string_view holder, std::string_view now,
                            std::string_view expiresAt) {
  // While another holder's lease ends after `now`, the WHERE stops the update, zero rows change
  // and the result is false. A lease ending exactly at `now` counts as expired. A renewal keeps
  // acquired_at.
  return connection_.execute(
             "INSERT INTO job_leases (name, holder, acquired_at, expires_at) VALUES (?, ?, ?, ?)"
             " ON CONFLICT (name) DO UPDATE SET holder = excluded.holder,"
             " acquired_at = CASE WHEN job_leases.holder = excluded.holder"
             "  THEN job_leases.acquired_at ELSE excluded.acquired_at END,"
             " expires_at = excluded.expires_at"
             " WHERE job_leases.holder = excluded.holder OR job_leases.expires_at <= ?",
             job, holder, now, expiresAt, now) == 1;
}

void JobLeaseStore::release(std::string_view job, std::string_view holder) {
  connection_.execute("DELETE FROM job_leases WHERE name = ? AND holder = ?", job, holder);
}

}  // namespace lx::store
