// The demo tenant's two stores, one on each trading platform. With the sandbox platform's demo
// sellers (a JSON file {platform: {account, password}, catalogue: {platform: {…}}}) they sign in
// by themselves through the demo login machine, and the operator's sync accounts are set with
// the catalogue sellers; without it the stores wait for a sign-in.
#pragma once

#include <filesystem>
#include <string>

#include "crypto/secret_box.h"
#include "store/database.h"

namespace lx::demo {

void addDemoStores(store::Database& database, const std::string& tenantId,
                   const crypto::SecretBox& secrets, const std::filesystem::path& sellersFile,
                   const std::string& now);

}  // namespace lx::demo
