/*
 * Asks the store whether a token id is new, in one transaction that is committed before the answer
 * is returned.
 */
#include "jwe/replay_guard.h"

#include "store/sealed_body_id_store.h"

namespace lx::jwe {

bool StoreReplayGuard::firstUse(std::string_view jti, TimePoint expiresAt, TimePoint now) {
  auto connection = database_.connect();
  store::Transaction transaction(*connection);
  const bool first = store::SealedBodyIdStore(*connection).remember(jti, expiresAt, now);
  transaction.commit();
  return first;
}

}  // namespace lx::jwe
