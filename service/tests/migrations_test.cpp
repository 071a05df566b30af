// The schema migrations as shipped: one file each under service/store/migrations, numbered
// without gaps, and every released file exactly as it was released.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "common/digest.h"
#include "store/migrations.h"

#ifndef LX_REPO_DIR
#error "LX_REPO_DIR must name the repository (for the migration files)"
#endif

namespace lx::store {
namespace {

const std::filesystem::path kMigrationDir =
    std::filesystem::path(LX_REPO_DIR) / "service/store/migrations";

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// SHA256SUMS in the form `sha256sum` writes: "<hex>  <file>" per line.
std::map<std::string, std::string> releasedHashes() {
  std::map<std::string, std::string> hashes;
  std::istringstream lines(readFile(kMigrationDir / "SHA256SUMS"));
  std::string hash, file;
  while (lines >> hash >> file) hashes[file] = hash;
  return hashes;
}

TEST(MigrationFilesTest, NumberedWithoutGapsAndAllEmbedded) {
  const auto migrations = serviceMigrations();
  ASSERT_FALSE(migrations.empty());
  std::set<std::string> onDisk;
  for (const auto& entry : std::filesystem::directory_iterator(kMigrationDir)) {
    if (entry.path().extension() == ".sql") onDisk.insert(entry.path().filename().string());
  }
  std::set<std::string> embedded;
  for (std::size_t i = 0; i < migrations.size(); ++i) {
    const auto& migration = migrations[i];
    SCOPED_TRACE(std::string(migration.file));
    EXPECT_EQ(migration.version, static_cast<int>(i) + 1);
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%04d_", migration.version);
    EXPECT_TRUE(migration.file.starts_with(prefix));
    EXPECT_FALSE(migration.name.empty());
    // The binary runs the text of the file, byte for byte.
    EXPECT_EQ(readFile(kMigrationDir / migration.file), migration.sql);
    embedded.insert(std::string(migration.file));
  }
  EXPECT_EQ(embedded, onDisk);
}

// A migration that has been released has run on stores out there: changing its text would
// leave those stores with another schema than new ones, silently. Never edit a released file;
// put the fix into a new migration. A new file is released by adding its line to SHA256SUMS
// (`sha256sum NNNN_name.sql >> SHA256SUMS`).
TEST(MigrationFilesTest, ReleasedFilesNeverChange) {
  const auto released = releasedHashes();
  ASSERT_FALSE(released.empty());
  std::map<std::string, std::string> shipped;
  for (const auto& migration : serviceMigrations()) {
    shipped[std::string(migration.file)] = sha256Hex(migration.sql);
  }
  for (const auto& [file, hash] : released) {
    SCOPED_TRACE(file);
    const auto found = shipped.find(file);
    ASSERT_NE(found, shipped.end()) << "a released migration is gone";
    EXPECT_EQ(found->second, hash) << "a released migration was edited; add a new file instead";
  }
  for (const auto& [file, hash] : shipped) {
    EXPECT_TRUE(released.contains(file))
        << file << " is not in SHA256SUMS yet: add its line (sha256sum " << file << ")";
  }
}

}  // namespace
}  // namespace lx::store
