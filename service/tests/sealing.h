// Sealing bodies the way the interface does (compact JWE, RSA-OAEP-256 + A256GCM), for tests
// that call sealed routes: the service's own sealer under the names the tests use.
#pragma once

#include "common/base64url.h"
#include "common/ids.h"
#include "jwe/sealer.h"

namespace lx::testing {

using jwe::PkeyFree;
using jwe::PublicKey;
using jwe::publicKeyFromJwk;
using jwe::seal;
using jwe::SealHeader;

}  // namespace lx::testing
