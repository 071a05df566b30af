// The sandbox trading platform: plays 螃蟹 and 盼之 over HTTP for the workbench's gateway.
//   zo-zoradovu-sandbox [--listen host:port] [--data FILE] [--control] [--demo]
//                       [--demo-sellers FILE]
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "server.h"

namespace {

// Returns the exit status for bad arguments, 2, so main can print and leave in one statement;
// failures at run time exit with 1.
int usage() {
  std::cerr << "usage: zo-zoradovu-sandbox [--listen host:port] [--data FILE] [--control] "
               "[--demo] [--demo-sellers FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sandbox::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--listen" && hasValue) {
      const std::string listen = argv[++i];
      // Splits at the last colon, so a host that contains colons stays whole: ::1:8080 gives host
      // ::1 and port 8080.
      const auto colon = listen.rfind(':');
      if (colon == std::string::npos) {
        return usage();
      }
      options.host = listen.substr(0, colon);
      try {
        // stoi throws for text without a leading number and for values too large for int; both end
        // in the usage text.
        options.port = std::stoi(listen.substr(colon + 1));
      } catch (const std::exception&) {
        return usage();
      }
      if (options.port < 0 || options.port > 65535) {
        return usage();
      }
    } else if (arg == "--data" && hasValue) {
      options.dataFile = argv[++i];
    } else if (arg == "--demo-sellers" && hasValue) {
      options.demoSellersFile = argv[++i];
    } else if (arg == "--control") {
      options.control = true;
    } else if (arg == "--demo") {
      options.demo = true;
    } else {
      return usage();
    }
  }
  try {
    // SIGINT and SIGTERM are taken by one waiting thread, which stops the listener.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before the server and the waiter exist, because new threads inherit the signal
    // mask. A thread started earlier could still take SIGTERM and end the process before sigwait
    // sees it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    sandbox::Server server(options);
    const int port = server.bind();
    std::printf("sandbox platform listening on http://%s:%d (pangxie, panzhi%s)\n",
                options.host.c_str(), port, options.control ? ", control" : "");
    // Output to a pipe is buffered, so without the flush a program waiting for this line might not
    // see it while the server runs.
    std::fflush(stdout);
    std::thread waiter([&server, &stopSignals] {
      int received = 0;
      sigwait(&stopSignals, &received);
      server.stop();
    });
    waiter.detach();
    server.run();
  } catch (const std::exception& error) {
    std::cerr << "zo-zoradovu-sandbox: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
