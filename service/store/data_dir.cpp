/*
 * Creates a missing data directory for its owner alone; one that already exists is accepted as it
 * is, permissions included.
 */
#include "store/data_dir.h"

#include <stdexcept>

namespace lx::store {

namespace fs = std::filesystem;

void preparePrivateDirectory(const fs::path& dir) {
  if (fs::exists(dir)) {
    if (!fs::is_directory(dir)) {
      throw std::runtime_error("the data directory " + dir.string() + " is not a directory");
    }
    return;
  }
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace lx::store
