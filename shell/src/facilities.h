#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge.h"

namespace lx {

// Facilities made only of plain data and GLib; each registers its ops on the bridge.
// The window, opener, restart and updater facilities live with the GTK code.

// os.*: platform, architecture, family, type, version, locale, executable extension.
void register_os_facility(Bridge& bridge);

// path.*: well-known directories and lexical path operations.
void register_path_facility(Bridge& bridge);

// app.version, app.name, app.identifier, app.packageType, app.runtimeVersion.
void register_app_info_facility(Bridge& bridge, std::string runtime_version);

// app.listen/unlisten and event.*: listeners registered by the page, events emitted by it.
// `deliver` hands {event, payload, id} to the page for every listener of that event.
void register_event_facility(Bridge& bridge,
                             std::function<void(const nlohmann::json& event)> deliver);

}  // namespace lx
