// Opens sealed request bodies: compact JWE (RFC 7516) with RSA-OAEP-256 for the content key and
// A256GCM for the content, the additional data being the encoded protected header. Besides the
// cryptography it checks the header exactly (`alg`, `enc`, the service's `kid`), the issue time
// (`iat` within five minutes of the service's clock) and that the token id (`jti`) was not used
// before. Every refusal is a 400 INVALID_SEALED_BODY; nothing of a body is ever logged.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <string_view>

#include "common/clock.h"
#include "http/request.h"
#include "http/router.h"
#include "jwe/replay_guard.h"
#include "jwe/rsa_key.h"

namespace lx::jwe {

inline constexpr const char* kSealedContentType = "application/jose";
inline constexpr const char* kInvalidSealedBody = "INVALID_SEALED_BODY";

// The options of a sealed route: only application/jose bodies (a plain JSON body is answered
// 415), at most `maxBody` bytes.
inline http::RouteOptions sealedRoute(std::size_t maxBody = std::size_t{64} * 1024) {
  http::RouteOptions options;
  options.accepts = {kSealedContentType};
  options.maxBody = maxBody;
  return options;
}

// The options of a route that takes a sealed body and, from callers that cannot seal (scripts,
// older clients), a plain JSON one as well; read the body with Opener::body. They run on the
// server's slow threads (the passwords they carry are hashed).
inline http::RouteOptions sealedOrPlainRoute(std::size_t maxBody = std::size_t{64} * 1024) {
  http::RouteOptions options = sealedRoute(maxBody);
  options.accepts.emplace_back("application/json");
  options.slow = true;  // such bodies carry passwords to hash
  return options;
}

class Opener {
 public:
  static constexpr std::chrono::seconds kFreshness{300};

  // The key and the guard must outlive the opener.
  Opener(const RsaKey& key, ReplayGuard& guard, Clock clock);

  // The JSON object sealed in `compact`.
  nlohmann::json open(std::string_view compact) const;
  // The JSON object sealed in the request's body (a route that accepts only application/jose).
  nlohmann::json open(const http::Request& request) const { return open(request.body()); }
  // The body of a sealedOrPlainRoute: opened when it is sealed, read as JSON when it is not.
  nlohmann::json body(const http::Request& request) const;

 private:
  const RsaKey& key_;
  ReplayGuard& guard_;
  Clock clock_;
};

}  // namespace lx::jwe
