// Idempotent writing calls: a request with an `Idempotency-Key` header whose earlier attempt
// succeeded gets that attempt's answer again; a failed attempt leaves no trace, so the client may
// correct its input and retry under the same key. A key reused with another body is refused.
// Answers are kept for 24 hours.
// Run `replay` and `remember` inside the request's writing transaction.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "common/clock.h"
#include "http/reply.h"
#include "http/request.h"
#include "store/idempotency_store.h"

namespace lx::game_accounts {

class IdempotentCall {
 public:
  // `body`: the opened request body (only its SHA-256 is kept); `now`: the time of the call.
  IdempotentCall(const http::Request& request, std::string tenantId, std::string userId,
                 const nlohmann::json& body, TimePoint now);

  // The stored answer of an earlier success; 409 IDEMPOTENCY_KEY_REUSED for another body.
  std::optional<http::Reply> replay(store::Connection& connection) const;
  void remember(store::Connection& connection, const nlohmann::json& answer, int status) const;

 private:
  std::optional<store::IdempotencyScope> scope_;
  std::string bodyHash_;
  TimePoint now_;
};

}  // namespace lx::game_accounts
