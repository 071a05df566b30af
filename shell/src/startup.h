#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "resource_map.h"
#include "settings.h"

namespace lx {

// What the shell needs before any window exists.
struct StartupConfig {
  Settings settings;
  std::unique_ptr<ResourceMap> web;    // the embedded interface
  std::unique_ptr<ResourceMap> icons;  // the application icons
};

struct StartupThreadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct StartupResult {
  std::unique_ptr<StartupConfig> config;  // null when building failed
  std::string error;                      // why building failed
};

inline constexpr std::size_t kStartupThreadStack = std::size_t{8} * 1024 * 1024;

// Builds the configuration and the resource maps on a dedicated thread with an 8 MiB stack and
// waits for it. Throws StartupThreadError when the thread cannot be created.
StartupResult build_on_startup_thread();

// Diagnostics about the start-up sequence on stderr when LX_SHELL_TRACE_STARTUP=1:
//   zo-zoradovu: startup <event> +<ms since exec>ms wall=<unix seconds>
void trace_startup(const char* event);

}  // namespace lx
