#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lx {

struct PlatformWebAddresses {
  std::string pangxie;
  std::string panzhi;
};

// Addresses the shell and the interface use. Built from the build defaults, then overridden
// member by member by the user's settings file.
struct Settings {
  std::string service_origin;
  std::string update_server;
  std::string release_history_page;
  std::string selection_site;
  std::string agent_download_page;
  PlatformWebAddresses platform_web_addresses;
};

struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Settings build_default_settings();

// Applies the members present in a settings document to `base`. Members not given keep their
// value; unknown members are ignored. Throws SettingsError naming the first bad member: a wrong
// type, an address that is not an absolute http(s) URL, or a service origin with a path.
Settings merge_settings(Settings base, std::string_view json_text);

// `defaults` merged with the file when it exists. Throws SettingsError when it exists but cannot
// be read or is invalid.
Settings load_settings(const Settings& defaults, const std::filesystem::path& file);

// $XDG_CONFIG_HOME/zo-zoradovu/settings.json
std::filesystem::path settings_file_path();

// The members as the interface sees them (lower camel case, as in the settings file).
nlohmann::json settings_to_json(const Settings& settings);

}  // namespace lx
