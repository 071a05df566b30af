#pragma once

#include <filesystem>
#include <string_view>

namespace lx::web {

// The Content-Type for a file of the built interface, by its extension.
std::string_view contentTypeFor(const std::filesystem::path& file);
// Whether compressing a file of this type is worth it (text formats, not images or fonts).
bool isCompressible(std::string_view contentType);

}  // namespace lx::web
