// The demo inventory: attribute designs for the demo games that together use all eleven control
// kinds, and a few hundred accounts of the demo tenant spread over every status. Every account's
// recovery order has the payments its settle status says, and every account on sale or sold has
// its sale. Written inside the demo data's transaction, after the reference lists. `now` (stored
// UTC text) is when the newest account was created; the others are spread over the hours before
// it.
#pragma once

#include <string>

#include "crypto/secret_box.h"
#include "store/database.h"

namespace lx::demo {

// The employee who bought the demo accounts in and paid their sellers.
struct DemoRecoverer {
  std::string id;
  std::string name;
};

void addDemoAccounts(store::Connection& connection, const std::string& tenantId,
                     const std::string& adminId, const DemoRecoverer& recoverer,
                     const crypto::SecretBox& secrets, const std::string& now);

}  // namespace lx::demo
