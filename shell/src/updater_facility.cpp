/*
 * Registers four updater operations on the bridge, each answering with an "unsupported: " failure
 * that names the operation.
 */
#include "desktop_facilities.h"

namespace lx {

void register_updater_facility(Bridge& bridge) {
  for (const char* op :
       {"updater.check", "updater.download", "updater.install", "updater.downloadAndInstall"}) {
    bridge.add_sync(op, [op](const nlohmann::json&) {
      return Outcome::failure(std::string("unsupported: ") + op);
    });
  }
}

}  // namespace lx
