#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "bridge.h"

namespace lx {

// Facilities registered in the application's start-up step, in this order.

// updater.*: the update channel is not wired yet; every op answers "unsupported: <op>".
void register_updater_facility(Bridge& bridge);

// process.restart: quits the event loop; main() then replaces the process with a fresh copy of
// itself (same executable, same arguments, same environment).
struct RestartRequest {
  bool requested = false;
};
void register_restart_facility(Bridge& bridge, GApplication* app, RestartRequest& request);

// opener.openUrl (only URLs that pass is_openable_url) and opener.revealItemInDir.
void register_opener_facility(Bridge& bridge);

// dialog.saveFile {fileName, data}: the user picks where, in a save dialog modal to `parent`
// (named after the cleaned fileName, in the download folder when there is one, asking before
// overwriting); the decoded data is then written there atomically. Answers {path}, or null when
// the user cancels. Malformed arguments are refused before any dialog opens.
void register_dialog_facility(Bridge& bridge, GtkWindow* parent);

// Opens a URL with the system's default handler, if the opener's rule allows it.
// Returns false (and does nothing) when the rule refuses it.
bool open_allowed_url(const std::string& url);

// Re-executes /proc/self/exe with `argv`. Returns only on failure.
void exec_self(const std::vector<std::string>& argv);

}  // namespace lx
