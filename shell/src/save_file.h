#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lx {

// The pure half of dialog.saveFile: what the page asks to save, checked before any dialog opens.

// The most a page may hand over to be saved, decoded.
inline constexpr std::size_t kMaxSaveBytes = std::size_t{64} * 1024 * 1024;

// The name used when nothing usable is left of the page's name.
inline constexpr std::string_view kFallbackSaveName = "导出文件";

// Prefix of every failure text of dialog.saveFile (shown to the user by the interface).
inline constexpr std::string_view kSaveFailurePrefix = "保存文件失败：";

// The name suggested in the save dialog: the base name of `name` (whatever precedes the last '/'
// or '\' is dropped), without control characters and surrounding spaces; invalid UTF-8 is
// replaced. kFallbackSaveName when that leaves nothing, or only dots.
std::string clean_save_name(std::string_view name);

// Strict standard base64 (alphabet A-Z a-z 0-9 + /, '=' padding, length a multiple of four).
// Returns false for anything else. `out` is only meaningful on success.
bool decode_base64_strict(std::string_view text, std::string& out);

struct SaveFileRequest {
  std::string file_name;  // already cleaned
  std::string bytes;      // decoded contents
};

// Reads {fileName, data} of dialog.saveFile. Throws std::invalid_argument with the user-facing
// failure text (kSaveFailurePrefix + reason) when an argument is missing or of the wrong type,
// when data is not strict base64, or when it decodes to more than kMaxSaveBytes.
SaveFileRequest parse_save_file_args(const nlohmann::json& args);

}  // namespace lx
