// zo-zoradovu-service: the workbench's reference service.
#include <pthread.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "app/application.h"
#include "settings/settings.h"

namespace {

constexpr const char* kVersion = "0.0.1-alpha.1";

// Every open connection holds a descriptor, and the usual soft limit (1024) is far below what
// the server can keep open while it waits on slow clients: take what the hard limit allows.
void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // SIGINT and SIGTERM are taken by one watcher thread; every other thread blocks them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  const lx::Environment env = lx::processEnvironment();
  lx::CommandLine commandLine;
  try {
    commandLine = lx::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), env);
  } catch (const lx::SettingsError& error) {
    std::cerr << "zo-zoradovu-service: " << error.what() << "\n(see --help)\n";
    return 2;
  }
  if (commandLine.action == lx::CommandLine::Action::ShowHelp) {
    std::cout << lx::helpText(env);
    return 0;
  }
  if (commandLine.action == lx::CommandLine::Action::ShowVersion) {
    std::cout << "zo-zoradovu-service " << kVersion << "\n";
    return 0;
  }

  raiseDescriptorLimit();
  // The one clock of the service: the log's stamps and every time the service records. A
  // service started for tests has a clock that stands still until a test moves it.
  std::unique_ptr<lx::ManualClock> testClock;
  if (commandLine.settings.testClock) testClock = std::make_unique<lx::ManualClock>();
  const lx::Clock clock = testClock ? testClock->clock() : lx::systemClock();
  lx::Log log(lx::Log::standardError(), std::chrono::milliseconds(200), clock);
  try {
    lx::Application app(std::move(commandLine.settings), log, clock, testClock.get());
    app.bind();
    std::thread watcher([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      log.info(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
               ": finishing requests in progress");
      app.stop();
    });
    app.run();
    // When serving ended on its own, wake the watcher so that it can be joined.
    // The watcher waits for exactly this signal in sigwait: it wakes, it is not killed.
    pthread_kill(watcher.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    watcher.join();
    log.info("stopped");
  } catch (const std::exception& error) {
    log.error(std::string("cannot start: ") + error.what());
    return 1;
  }
  return 0;
}
