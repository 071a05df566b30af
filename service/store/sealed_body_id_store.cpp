#include "store/sealed_body_id_store.h"

#include "common/utc_time.h"

namespace lx::store {

bool SealedBodyIdStore::remember(std::string_view jti, TimePoint expiresAt, TimePoint now) {
  connection_.execute("DELETE FROM sealed_body_ids WHERE expires_at <= ?", formatUtc(now));
  return connection_.execute(
             "INSERT INTO sealed_body_ids (jti, expires_at) VALUES (?, ?)"
             " ON CONFLICT (jti) DO NOTHING",
             jti, formatUtc(expiresAt)) == 1;
}

}  // namespace lx::store
