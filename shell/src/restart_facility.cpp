/*
 * Restarts the program in two steps: the bridge handler sets a flag and queues the end of the main
 * loop, and exec_self then replaces the process image.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "build_config.h"
#include "desktop_facilities.h"

namespace lx {

void register_restart_facility(Bridge& bridge, GApplication* app, RestartRequest& request) {
  bridge.add_sync("process.restart", [app, &request](const nlohmann::json&) {
    request.requested = true;
    // Quit once the answer has gone out; main() re-executes after the loop has ended.
    g_idle_add(
        [](gpointer application) {
          g_application_quit(G_APPLICATION(application));
          return G_SOURCE_REMOVE;
        },
        app);
    return Outcome::success();
  });
}

void exec_self(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // execv finds the end of the argument list by this null pointer.
  args.push_back(nullptr);
  execv("/proc/self/exe", args.data());
  // Reached only when execv fails, since a successful call does not return.
  std::cerr << build::kProductName << ": restart failed: " << std::strerror(errno) << '\n';
}

}  // namespace lx
