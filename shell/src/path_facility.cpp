/*
 * Resolves well-known directories and does path arithmetic for the page through synchronous bridge
 * operations. Directory names are mapped to GLib's user directories, the application's own folders
 * below them, or the folder of the executable. The other operations work on the text of the path
 * alone and never check whether it exists.
 */
#include <glib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "build_config.h"
#include "facilities.h"

namespace lx {

namespace {

namespace fs = std::filesystem;

// GLib returns null for a user directory that is not configured; the page then gets a failure
// instead of a guessed path.
std::optional<fs::path> special_dir(GUserDirectory which) {
  const char* dir = g_get_user_special_dir(which);
  if (dir == nullptr) return std::nullopt;
  return fs::path(dir);
}

std::optional<fs::path> executable_dir() {
  std::error_code error;
  // The link leads to the running binary, whatever the working directory. The error_code overload
  // reports failure without throwing.
  const auto exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return exe.parent_path();
}

// The well-known directories a page may ask for, by the names the interface uses.
std::optional<fs::path> well_known_dir(std::string_view name) {
  const fs::path config = g_get_user_config_dir();
  const fs::path data = g_get_user_data_dir();
  const fs::path cache = g_get_user_cache_dir();
  const std::string id = build::kIdentifier;
  if (name == "home") return fs::path(g_get_home_dir());
  if (name == "config") return config;
  if (name == "data" || name == "localData") return data;
  if (name == "cache") return cache;
  if (name == "runtime") return fs::path(g_get_user_runtime_dir());
  if (name == "temp") return fs::path(g_get_tmp_dir());
  if (name == "font") return data / "fonts";
  // Application folders add the build identifier to the shared base, and logs go below the data
  // folder.
  if (name == "appConfig") return config / id;
  if (name == "appData" || name == "appLocalData") return data / id;
  if (name == "appCache") return cache / id;
  if (name == "appLog") return data / id / "logs";
  if (name == "resource") return executable_dir();
  if (name == "desktop") return special_dir(G_USER_DIRECTORY_DESKTOP);
  if (name == "document") return special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (name == "download") return special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (name == "audio") return special_dir(G_USER_DIRECTORY_MUSIC);
  if (name == "picture") return special_dir(G_USER_DIRECTORY_PICTURES);
  if (name == "public") return special_dir(G_USER_DIRECTORY_PUBLIC_SHARE);
  if (name == "template") return special_dir(G_USER_DIRECTORY_TEMPLATES);
  if (name == "video") return special_dir(G_USER_DIRECTORY_VIDEOS);
  // An unknown name and an unavailable directory both end as nullopt, so the caller's error
  // message mentions both.
  return std::nullopt;
}

fs::path path_arg(const nlohmann::json& args) { return fs::path(string_arg(args, "path")); }

}  // namespace

void register_path_facility(Bridge& bridge) {
  bridge.add_sync("path.resolveDirectory", [](const nlohmann::json& args) {
    const auto name = string_arg(args, "directory");
    const auto dir = well_known_dir(name);
    if (!dir) return Outcome::failure("unknown or unavailable directory: " + name);
    return Outcome::success(dir->string());
  });
  bridge.add_sync("path.join", [](const nlohmann::json& args) {
    // A missing "paths" becomes JSON null and fails the array check just below.
    const auto& parts = args.contains("paths") ? args.at("paths") : nlohmann::json();
    if (!parts.is_array()) throw std::invalid_argument("paths must be an array of strings");
    fs::path joined;
    for (const auto& part : parts) {
      if (!part.is_string()) throw std::invalid_argument("paths must be an array of strings");
      // An absolute part discards what came before it: "a" then "/b" gives "/b". Otherwise parts
      // add up, so "/a", "b", "../c" become "/a/b/../c", normalised to "/a/c".
      joined /= part.get<std::string>();
    }
    return Outcome::success(joined.lexically_normal().string());
  });
  bridge.add_sync("path.normalize", [](const nlohmann::json& args) {
    // Purely lexical: "a/../b" becomes "b" even where "a" is a symbolic link to somewhere else.
    return Outcome::success(path_arg(args).lexically_normal().string());
  });
  bridge.add_sync("path.basename", [](const nlohmann::json& args) {
    // A trailing slash leaves an empty name: "/a/b/" gives "".
    auto name = path_arg(args).filename().string();
    if (args.contains("ext")) {
      const auto ext = string_arg(args, "ext");
      // The strict size comparison keeps a name that consists only of the extension: with ext
      // ".txt", "note.txt" becomes "note" but ".txt" stays.
      if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext)) {
        name.resize(name.size() - ext.size());
      }
    }
    return Outcome::success(name);
  });
  bridge.add_sync("path.dirname", [](const nlohmann::json& args) {
    const auto parent = path_arg(args).parent_path().string();
    // A bare name such as "note.txt" has no parent and yields ".", the current directory.
    return Outcome::success(parent.empty() ? "." : parent);
  });
  bridge.add_sync("path.extname", [](const nlohmann::json& args) {
    const auto ext = path_arg(args).extension().string();
    // Drops the leading dot and keeps only the last extension: "a.tar.gz" gives "gz". A dotfile
    // such as ".profile" has none.
    return Outcome::success(ext.empty() ? ext : ext.substr(1));
  });
  bridge.add_sync("path.isAbsolute", [](const nlohmann::json& args) {
    return Outcome::success(path_arg(args).is_absolute());
  });
}

}  // namespace lx
