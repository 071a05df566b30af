#pragma once

#include <filesystem>

namespace lx::store {

// Creates the data directory (and missing parents) when absent, the directory itself readable
// by the owner only (0700). Throws std::filesystem::filesystem_error or std::runtime_error.
void preparePrivateDirectory(const std::filesystem::path& dir);

}  // namespace lx::store
