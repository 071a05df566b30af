/*
 * Stores the answer of a call under its idempotency key and gives it back when the call is
 * repeated. The constructor derives the scope and the body hash that both replay and remember use.
 * Call replay before doing the work and remember after it succeeded, on the same connection.
 */
#include "game_accounts/idempotency.h"

#include <chrono>

#include "common/digest.h"
#include "common/utc_time.h"
#include "http/api_error.h"

namespace lx::game_accounts {

namespace {

constexpr std::size_t kMaxKeyLength = 128;
// How long a succeeded answer is replayed; older records are dropped on the next write.
constexpr std::chrono::hours kKeptFor{24};

std::string keptSince(TimePoint now) { return formatUtc(now - kKeptFor); }

}  // namespace

// Without a key, or with an empty one, scope_ stays unset and both other methods do nothing.
IdempotentCall::IdempotentCall(const http::Request& request, std::string tenantId,
                               std::string userId, const nlohmann::json& body, TimePoint now)
    : now_(now) {
  const auto key = request.header("Idempotency-Key");
  if (!key || key->empty()) return;
  if (key->size() > kMaxKeyLength) throw http::ApiError::validation("幂等键过长");
  scope_ = store::IdempotencyScope{std::move(tenantId), std::move(userId),
                                   std::string(request.method()), request.path(), *key};
  // The hash covers the parsed JSON written out again, so white space and member order in the
  // request make no difference.
  bodyHash_ = sha256Hex(body.dump());
}

std::optional<http::Reply> IdempotentCall::replay(store::Connection& connection) const {
  if (!scope_) return std::nullopt;
  const auto stored = store::IdempotencyStore(connection).find(*scope_, keptSince(now_));
  if (!stored) return std::nullopt;
  // The hash is not part of the scope; that is why a reused key with another body is found here
  // and refused instead of running as a new call.
  if (stored->bodyHash != bodyHash_) {
    throw http::ApiError(409, "IDEMPOTENCY_KEY_REUSED", "该请求已处理，请刷新后查看");
  }
  return http::Reply::json(nlohmann::json::parse(stored->answer), stored->status);
}

void IdempotentCall::remember(store::Connection& connection, const nlohmann::json& answer,
                              int status) const {
  if (!scope_) return;
  // Passes the same cutoff as replay, 24 hours before now_, for dropping old records.
  store::IdempotencyStore(connection)
      .save(*scope_, {bodyHash_, status, answer.dump()}, formatUtc(now_), keptSince(now_));
}

}  // namespace lx::game_accounts
