// zo-zoradovu: the desktop shell of 砺星号商工作台.
//
// Start-up, in this order: the operating-system facility; the configuration and the embedded
// resources, built on a start-up thread; then the GtkApplication, whose start-up step prepares
// the web context and prewarms its web process, then registers the updater, process restart and
// URL opener, and which creates the hidden main window on the embedded index.html and runs one
// event loop. The window is shown once the interface's root element has content.
//
// Switches (for tests): --automation lets WebKitWebDriver drive the window;
// LX_SHELL_REFUSE_WINDOW_OPS=1 refuses every window change the page asks for;
// LX_SHELL_SHOW_FALLBACK_MS=<ms> changes when a window nothing has shown shows itself (3000);
// LX_SHELL_TRACE_STARTUP=1 prints start-up timings on stderr.

#include <glib.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bridge.h"
#include "build_config.h"
#include "desktop_facilities.h"
#include "facilities.h"
#include "shell_app.h"
#include "startup.h"

namespace {

constexpr int kBuildFailureStatus = 101;

lx::ShellOptions parse_options(const std::vector<std::string>& args) {
  lx::ShellOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--automation") {
      options.automation = true;
    } else {
      std::cerr << lx::build::kProductName << ": ignoring unknown argument " << args[i] << '\n';
    }
  }
  if (const char* ms = g_getenv("LX_SHELL_SHOW_FALLBACK_MS")) {
    const auto value = g_ascii_strtoull(ms, nullptr, 10);
    if (value > 0 && value <= 3'600'000) options.show_fallback_ms = static_cast<unsigned>(value);
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  lx::trace_startup("main");
  const std::vector<std::string> args(argv, argv + argc);
  const auto options = parse_options(args);
  g_set_prgname(lx::build::kProductName);

  lx::Bridge bridge;
  bridge.set_refuse_window_changes(g_strcmp0(g_getenv("LX_SHELL_REFUSE_WINDOW_OPS"), "1") == 0);
  lx::register_os_facility(bridge);

  lx::StartupResult startup;
  try {
    startup = lx::build_on_startup_thread();
  } catch (const lx::StartupThreadError& error) {
    std::cerr << lx::build::kProductName << ": " << error.what() << '\n';
    return EXIT_FAILURE;
  }
  if (!startup.config) {
    std::cerr << lx::build::kProductName << ": cannot start: " << startup.error << '\n';
    return kBuildFailureStatus;
  }
  lx::trace_startup("config-built");

  lx::RestartRequest restart;
  int status = 0;
  {
    lx::ShellApp app(std::move(*startup.config), bridge, options, restart);
    status = app.run(argv[0]);
  }
  if (restart.requested) {
    lx::exec_self(args);
    return EXIT_FAILURE;
  }
  if (status != 0) {
    std::cerr << lx::build::kProductName << ": the event loop ended with status " << status << '\n';
  }
  return status;
}
