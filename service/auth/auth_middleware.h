// The sign-in checks that run before every API handler, in this order:
// 1. CSRF (see csrf.h);
// 2. the session: the `lx_session` cookie is looked up, its expiry slid forward (and the cookie
//    renewed), and the caller attached to the request (see request_context.h); a cookie of an
//    ended session, or of a disabled user, is cleared;
// 3. the gate: a route that is not public needs a signed-in caller (401 UNAUTHENTICATED), and a
//    business call (anything outside /api/v1/auth/, /api/v1/public/ and /api/v1/common/) also
//    needs the initial credentials replaced (403 CREDENTIALS_CHANGE_REQUIRED) and a current
//    workspace that can be used (403).
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::auth {

inline constexpr const char* kCredentialsChangeRequired = "CREDENTIALS_CHANGE_REQUIRED";

void installAuthMiddleware(http::Router& router, Services& services);

}  // namespace lx::auth
