// The demo inventory: attribute designs for the demo games that together use all eleven control
// kinds, and a few hundred accounts of the demo tenant spread over every status. Written inside
// the demo data's transaction, after the reference lists. `now` (stored UTC text) is when the
// newest account was created; the others are spread over the hours before it.
#pragma once

#include <string>

#include "crypto/secret_box.h"
#include "store/database.h"

namespace lx::demo {

void addDemoAccounts(store::Connection& connection, const std::string& tenantId,
                     const std::string& adminId, const std::string& recoveryId,
                     const crypto::SecretBox& secrets, const std::string& now);

}  // namespace lx::demo
