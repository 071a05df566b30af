/*
 * Answers the page's questions about the operating system through synchronous bridge operations.
 * Platform, family, type and executable extension are constants for Linux, while architecture,
 * version and locale are looked up again on every call.
 */
#include <glib.h>
#include <sys/utsname.h>

#include <string>

#include "facilities.h"

namespace lx {

namespace {

std::string machine_architecture() {
  utsname info{};
  if (uname(&info) != 0) return "unknown";
  return info.machine;
}

std::string os_version() {
  // Prefers the distribution's VERSION_ID, such as "22.04". A distribution need not define one;
  // then the kernel release from uname is used.
  if (gchar* version = g_get_os_info(G_OS_INFO_KEY_VERSION_ID)) {
    std::string text = version;
    g_free(version);
    return text;
  }
  utsname info{};
  return uname(&info) == 0 ? info.release : "";
}

// "zh_CN.UTF-8" -> "zh-CN"; null for the C/POSIX locale.
nlohmann::json locale_tag() {
  const gchar* const* names = g_get_language_names();
  if (names == nullptr || names[0] == nullptr) return nullptr;
  std::string name = names[0];
  // Cuts the codeset and modifier: "de_DE@euro" becomes "de_DE", and "C.UTF-8" becomes "C", which
  // the next check turns into null. With neither mark present, find_first_of gives npos and the
  // whole name stays.
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return nullptr;
  for (auto& c : name) {
    if (c == '_') c = '-';
  }
  return name;
}

}  // namespace

void register_os_facility(Bridge& bridge) {
  bridge.add_sync("os.platform", [](const auto&) { return Outcome::success("linux"); });
  bridge.add_sync("os.arch", [](const auto&) { return Outcome::success(machine_architecture()); });
  bridge.add_sync("os.family", [](const auto&) { return Outcome::success("unix"); });
  bridge.add_sync("os.type", [](const auto&) { return Outcome::success("linux"); });
  bridge.add_sync("os.version", [](const auto&) { return Outcome::success(os_version()); });
  bridge.add_sync("os.locale", [](const auto&) { return Outcome::success(locale_tag()); });
  bridge.add_sync("os.exeExtension", [](const auto&) { return Outcome::success(""); });
}

}  // namespace lx
