#include <glib.h>

#include <string>

#include "build_config.h"
#include "facilities.h"

namespace lx {

namespace {

// How this copy was installed: an AppImage announces itself; otherwise the shell ships as a
// Debian package (the build default).
std::string package_type() {
  if (g_getenv("APPIMAGE") != nullptr) return "appimage";
  return build::kPackageType;
}

}  // namespace

void register_app_info_facility(Bridge& bridge, std::string runtime_version) {
  bridge.add_sync("app.version", [](const auto&) { return Outcome::success(build::kVersion); });
  bridge.add_sync("app.name", [](const auto&) { return Outcome::success(build::kProductName); });
  bridge.add_sync("app.identifier",
                  [](const auto&) { return Outcome::success(build::kIdentifier); });
  bridge.add_sync("app.packageType", [](const auto&) { return Outcome::success(package_type()); });
  bridge.add_sync("app.runtimeVersion", [version = std::move(runtime_version)](const auto&) {
    return Outcome::success(version);
  });
}

}  // namespace lx
