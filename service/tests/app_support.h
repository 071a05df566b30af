// Settings for an assembled service under test: loopback on a free port, scratch directories,
// the cheapest password hashing, a known administrator password, and the fixture key pair as
// the sealing key (generating an RSA key takes a while).
#pragma once

#include <filesystem>

#include "jwe/rsa_key.h"
#include "settings/settings.h"
#include "tests/test_database.h"
#include "tests/test_support.h"

#ifndef LX_REPO_DIR
#error "LX_REPO_DIR must name the repository (for the fixtures)"
#endif

namespace lx::testing {

inline constexpr const char* kTestAdminPassword = "Admin-pass-1";

inline Settings applicationSettings(const TempDir& dir) {
  Settings settings;
  settings.listen = {"127.0.0.1", 0};
  settings.dataDir = dir.path() / "data";
  settings.webDir = dir.path() / "dist";
  settings.threads = 4;
  settings.testPasswordHashing = true;
  settings.adminPassword = kTestAdminPassword;
  settings.database = testDatabaseSetting(dir);
  std::filesystem::create_directories(settings.dataDir);
  std::filesystem::permissions(settings.dataDir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  std::filesystem::copy_file(
      std::filesystem::path(LX_REPO_DIR) / "tests/fixtures/jwe/test-private-key.pem",
      settings.dataDir / jwe::RsaKey::kFileName);
  return settings;
}

}  // namespace lx::testing
