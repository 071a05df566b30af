// The service's settings. Each comes from its command-line flag, else its LX_… environment
// variable, else the JSON config file, else its default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lx {

struct ListenAddress {
  std::string host;  // an IPv4 address, an IPv6 address without brackets, or a host name
  std::uint16_t port = 0;

  // "127.0.0.1:8787", "[::1]:8787"; port 0 asks the system for a free port.
  static std::optional<ListenAddress> parse(std::string_view text);
  std::string text() const;
};

struct Settings {
  ListenAddress listen{"127.0.0.1", 8787};
  std::filesystem::path dataDir;         // store and keys
  std::filesystem::path secretKeyFile;   // key of secrets at rest; empty: <data>/secret.key
  std::filesystem::path sealingKeyFile;  // RSA key of sealed bodies; empty: <data>/<kFileName>
  std::string database;  // "sqlite:PATH" or a postgresql:// URL; empty: sqlite under dataDir
  std::filesystem::path webDir;      // the built interface (web edition)
  std::filesystem::path configFile;  // where the settings file was looked for
  std::filesystem::path tlsCert;     // both empty: plain HTTP
  std::filesystem::path tlsKey;
  std::size_t maxBody = 16u << 20;  // bytes of one request body
  unsigned threads = 0;             // worker threads running requests (connections wait idle)

  // Sign-in.
  unsigned sessionDays = 30;                // a session lasts this long after its last use
  std::vector<std::string> allowedOrigins;  // other origins allowed to send changing requests
  std::string adminUsername = "admin";      // the super administrator made on an empty store
  std::string adminPassword;                // empty: generated and printed once
  bool demo = false;                        // create the demo tenant (once)
  std::string demoPassword;                 // empty: generated and printed once
  std::filesystem::path demoSellers;        // the demo stores' platform sign-ins; empty: none

  // Origins under which a phone on the local network reaches the web edition (phone upload);
  // empty: the request's host, else the machine's own addresses.
  std::vector<std::string> phoneUploadHosts;

  // Platform requests go through the tenant's login machine (else the service sends them).
  bool relayThroughAgent = false;
  // Base address of each trading platform, by its code.
  std::map<std::string, std::string> platformUrls = {{"pangxie", "http://127.0.0.1:8788/pangxie"},
                                                     {"panzhi", "http://127.0.0.1:8788/panzhi"}};

  // Tests only (never set from outside): the smallest password hashing cost, for speed.
  bool testPasswordHashing = false;
  // Tests only: the service's time is a clock that POST /test/clock moves (loopback only).
  bool testClock = false;

  bool tls() const { return !tlsCert.empty(); }
};

// A setting with a value that cannot be used; the message names the setting and its source.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Looks up an environment variable; empty values count as unset.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
Environment processEnvironment();

struct CommandLine {
  enum class Action { Run, ShowHelp, ShowVersion };
  Action action = Action::Run;
  Settings settings;
};

// `args` excludes the program name. Throws SettingsError.
CommandLine parseCommandLine(const std::vector<std::string>& args, const Environment& env);

// The --help text, listing every setting with its flag, variable, config key and default.
std::string helpText(const Environment& env);

unsigned defaultThreadCount();

}  // namespace lx
