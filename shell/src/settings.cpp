/*
 * Builds the shell's addresses from compiled-in defaults and an optional JSON file, and turns them
 * back into JSON for the interface. load_settings reads the file and hands its text to
 * merge_settings, which sends each known member through apply_member with a check suited to its
 * kind. Bad content surfaces as a SettingsError that names the member and, through load_settings,
 * the file. A merge either succeeds as a whole or yields nothing.
 */
#include "settings.h"

#include <glib.h>

#include <fstream>
#include <iterator>

#include "build_config.h"
#include "url_rules.h"

namespace lx {

namespace {

// The size test keeps a lone "/" from becoming empty.
std::string without_trailing_slashes(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Reads member `name` of `object` into `target` when present; `check` validates and normalises.
template <typename Check>
void apply_member(const nlohmann::json& object, const char* name, const std::string& where,
                  std::string& target, Check check) {
  const auto it = object.find(name);
  // Only an absent member keeps the old value; an explicit null counts as present and fails the
  // string test.
  if (it == object.end()) return;
  // For nested members `where` carries the parent, giving labels such as
  // "platformWebAddresses.panzhi".
  const auto label = where + name;
  if (!it->is_string()) throw SettingsError(label + " must be a string");
  target = check(label, it->get<std::string>());
}

std::string check_address(const std::string& label, std::string value) {
  if (!is_http_url(value)) throw SettingsError(label + " must be an absolute http(s) URL");
  return value;
}

// A base address that paths are appended to ("/s/{code}"): kept without a trailing slash.
std::string check_base_address(const std::string& label, std::string value) {
  // The check sees the address as written; afterwards a path of "/app/" is kept as "/app", so
  // appending "/s/..." gives no double slash.
  return without_trailing_slashes(check_address(label, std::move(value)));
}

std::string check_origin(const std::string& label, const std::string& value) {
  auto origin = http_origin(value);
  if (!origin) {
    throw SettingsError(label + " must be an http(s) origin such as http://127.0.0.1:8787");
  }
  // What http_origin returned is stored, not the text from the file.
  return *origin;
}

}  // namespace

Settings build_default_settings() {
  // The build values are taken as they are: the checks and the slash trimming apply only to
  // members read from a settings document.
  return Settings{
      .service_origin = build::kDefaultServiceOrigin,
      .update_server = build::kDefaultUpdateServer,
      .release_history_page = build::kDefaultReleaseHistoryPage,
      .selection_site = build::kDefaultSelectionSite,
      .agent_download_page = build::kDefaultAgentDownloadPage,
      .platform_web_addresses = {.pangxie = build::kDefaultPangxieWebAddress,
                                 .panzhi = build::kDefaultPanzhiWebAddress},
  };
}

// `base` is a copy, so an exception halfway through leaves the caller's settings untouched.
Settings merge_settings(Settings base, std::string_view json_text) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::parse_error& error) {
    throw SettingsError(std::string("not valid JSON: ") + error.what());
  }
  // Valid JSON can still be an array or a bare number, which has no members to look up.
  if (!document.is_object()) throw SettingsError("the settings must be a JSON object");

  apply_member(document, "serviceOrigin", "", base.service_origin, check_origin);
  apply_member(document, "updateServer", "", base.update_server, check_base_address);
  apply_member(document, "releaseHistoryPage", "", base.release_history_page, check_address);
  apply_member(document, "selectionSite", "", base.selection_site, check_base_address);
  apply_member(document, "agentDownloadPage", "", base.agent_download_page, check_address);

  if (const auto it = document.find("platformWebAddresses"); it != document.end()) {
    if (!it->is_object()) throw SettingsError("platformWebAddresses must be an object");
    // A reference into `base`, so the two calls below change the result itself; giving one address
    // leaves the other at its previous value.
    auto& addresses = base.platform_web_addresses;
    apply_member(*it, "pangxie", "platformWebAddresses.", addresses.pangxie, check_address);
    apply_member(*it, "panzhi", "platformWebAddresses.", addresses.panzhi, check_address);
  }
  return base;
}

Settings load_settings(const Settings& defaults, const std::filesystem::path& file) {
  std::error_code error;
  // This overload reports errors through `error` and returns false then, so a missing file is no
  // failure and the defaults apply.
  if (!std::filesystem::exists(file, error)) return defaults;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SettingsError("cannot read " + file.string());
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    return merge_settings(defaults, text);
  } catch (const SettingsError& failure) {
    // Rethrown with the path in front, because merge_settings sees only text and cannot say where
    // it came from.
    throw SettingsError(file.string() + ": " + failure.what());
  }
}

std::filesystem::path settings_file_path() {
  return std::filesystem::path(g_get_user_config_dir()) / build::kProductName / "settings.json";
}

nlohmann::json settings_to_json(const Settings& settings) {
  // The keys must stay the same as those merge_settings looks up; nlohmann turns a list of
  // string-and-value pairs into an object, also for the nested one.
  return {
      {"serviceOrigin", settings.service_origin},
      {"updateServer", settings.update_server},
      {"releaseHistoryPage", settings.release_history_page},
      {"selectionSite", settings.selection_site},
      {"agentDownloadPage", settings.agent_download_page},
      {"platformWebAddresses",
       {{"pangxie", settings.platform_web_addresses.pangxie},
        {"panzhi", settings.platform_web_addresses.panzhi}}},
  };
}

}  // namespace lx
