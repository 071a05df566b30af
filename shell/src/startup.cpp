/*
 * Builds the settings and the two embedded resource maps on a short-lived thread, and prints
 * timing lines for the start-up sequence. build_on_startup_thread lends a result slot on its own
 * stack to run_build, which fills it through build_config; the slot is read only after the join,
 * so no lock is needed. A failed build comes back as text in the result, while a thread that
 * cannot be created is reported by an exception.
 */
#include "startup.h"

#include <glib.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "build_config.h"
#include "embedded_resource.h"

LX_DECLARE_EMBEDDED_TREE(web_resources)
LX_DECLARE_EMBEDDED_TREE(icon_resources)

namespace lx {

namespace {

StartupResult build_config() {
  StartupResult result;
  try {
    auto config = std::make_unique<StartupConfig>();
    config->settings = load_settings(build_default_settings(), settings_file_path());
    config->web = std::make_unique<ResourceMap>(embedded::web_resources());
    if (config->web->find("/index.html") == nullptr) {
      throw std::runtime_error("the embedded interface has no /index.html");
    }
    config->icons = std::make_unique<ResourceMap>(embedded::icon_resources());
    // Moved in last, so a failure in an earlier step leaves config null.
    result.config = std::move(config);
  } catch (const std::exception& error) {
    // An exception leaving a thread's start routine would end the process, so it becomes text
    // here.
    result.error = error.what();
  }
  return result;
}

void* run_build(void* slot) {
  *static_cast<StartupResult*>(slot) = build_config();
  return nullptr;
}

// Milliseconds since the kernel started this process (its start time has a 10 ms granularity).
double ms_since_exec() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Searching from the end also copes with a ')' inside the name.
  const auto close = text.rfind(')');  // the command name may contain spaces
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Field 22 of the file is the start time; fields from the state (3rd) on follow the name.
  for (int i = 3; i < 22 && fields >> field;) ++i;
  unsigned long long start_ticks = 0;
  if (!(fields >> start_ticks)) return -1;
  // This clock counts from boot, suspend included, as the start time does, so the two can be
  // subtracted.
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  const double now_ms = boot.tv_sec * 1000.0 + boot.tv_nsec / 1e6;
  // At 100 ticks per second, 5000 ticks are 50000 ms after boot.
  return now_ms - start_ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

StartupResult build_on_startup_thread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStartupThreadStack);
  StartupResult result;
  pthread_t thread;
  const int status = pthread_create(&thread, &attributes, run_build, &result);
  pthread_attr_destroy(&attributes);
  if (status != 0) {
    throw StartupThreadError(std::string("cannot start the start-up thread: ") +
                             std::strerror(status));
  }
  // run_build writes into this stack frame, so returning earlier would leave it a dangling
  // pointer.
  pthread_join(thread, nullptr);
  return result;
}

void trace_startup(const char* event) {
  static const bool enabled = g_strcmp0(g_getenv("LX_SHELL_TRACE_STARTUP"), "1") == 0;
  if (!enabled) return;
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  std::fprintf(stderr, "%s: startup %s +%.1fms wall=%lld.%06ld\n", build::kProductName, event,
               ms_since_exec(), static_cast<long long>(wall.tv_sec), wall.tv_nsec / 1000);
}

}  // namespace lx
