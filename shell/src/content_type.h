#pragma once

#include <string_view>

namespace lx {

// The Content-Type served for a resource path, chosen by its extension (case-insensitive).
// Text types carry "charset=utf-8"; unknown extensions are application/octet-stream.
std::string_view content_type_for_path(std::string_view path);

}  // namespace lx
