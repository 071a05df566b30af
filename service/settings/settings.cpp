/*
 * Builds the service's settings from four sources and refuses bad values with a SettingsError. One
 * table, settingOptions, holds for each setting its names, help, default and an apply function
 * that checks the text and stores it. parseCommandLine collects the options, finds and reads the
 * config file, then walks the table and applies the first value found among option, environment
 * variable, config file and default. Tests that concern two settings come last, when both are
 * known. helpText prints the same table.
 */
#include "settings/settings.h"

#include <nlohmann/json.hpp>

#include "auth/credential_rules.h"
#include "auth/passwords.h"
#include "common/text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#ifndef LX_WEB_DIST_DEFAULT
#define LX_WEB_DIST_DEFAULT "dist"
#endif

namespace lx {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAppDirName = "zo-zoradovu-service";
constexpr unsigned kMaxThreads = 1024;

// Where a value came from; relative paths from the config file are taken relative to it.
struct Source {
  std::string description;  // "--listen", "LX_LISTEN", "service.json key \"listen\""
  fs::path baseDir;         // for relative paths
};

// One row of the settings table. An empty valueName marks a switch, which takes no following
// argument on the command line; an empty key keeps the setting out of the config file. apply
// receives plain text whatever the source, so a value is checked in the same way from an option, a
// variable, the file or the default.
struct SettingOption {
  std::string_view flag;  // without the leading dashes
  std::string_view env;
  std::string_view key;  // in the config file
  std::string_view valueName;
  std::string_view help;
  std::function<std::string(const Environment&)> defaultValue;  // empty: none
  std::function<void(Settings&, const std::string& value, const Source&)> apply;
};

// A relative value in the variable is ignored and the fallback under HOME is used: with
// HOME=/home/u and no XDG_DATA_HOME, the data directory starts at /home/u/.local/share. Without
// HOME the path is relative to the working directory.
fs::path xdgDir(const Environment& env, const std::string& variable, const char* fallback) {
  if (auto dir = env(variable); dir && fs::path(*dir).is_absolute()) return *dir;
  const fs::path home = env("HOME").value_or(".");
  return home / fallback;
}

fs::path defaultDataDir(const Environment& env) {
  return xdgDir(env, "XDG_DATA_HOME", ".local/share") / kAppDirName;
}

fs::path defaultConfigFile(const Environment& env) {
  return xdgDir(env, "XDG_CONFIG_HOME", ".config") / kAppDirName / "service.json";
}

// The message repeats the value, so a setting that can hold a secret needs a message of its own,
// as in toPassword.
[[noreturn]] void invalid(const std::string& value, const Source& source,
                          std::string_view expected) {
  throw SettingsError("invalid value \"" + value + "\" for " + source.description + ": " +
                      std::string(expected));
}

fs::path toPath(const std::string& value, const Source& source) {
  // Joined to the base, an empty text would name the base directory itself, so it is refused.
  // Settings where empty means none test for that before calling.
  if (value.empty()) invalid(value, source, "expected a path");
  // An absolute value replaces the base; a relative one is joined to it and tidied: ../data given
  // in /srv/app/service.json becomes /srv/data.
  return (source.baseDir / value).lexically_normal();
}

// Accepts plain decimal digits and nothing else. A sign, a space, a unit as in 16M or a number too
// large for the type gives no value, because from_chars reports an error or stops before the end.
std::optional<unsigned long long> toNumber(std::string_view text) {
  unsigned long long number = 0;
  const auto* end = text.data() + text.size();
  auto [next, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc{} || next != end) return std::nullopt;
  return number;
}

bool toSwitch(const std::string& value, const Source& source) {
  if (value == "1" || value == "true" || value == "yes" || value == "on") return true;
  if (value == "0" || value == "false" || value == "no" || value == "off") return false;
  invalid(value, source, "expected 1 or 0 (true or false)");
}

std::string toPassword(const std::string& value, const Source& source) {
  // The value itself never goes into the message.
  if (!auth::passwordLengthValid(value)) {
    throw SettingsError("the password given by " + source.description +
                        " must be 8 to 72 bytes long");
  }
  return value;
}

// "https://shop.example.com, http://127.0.0.1:5173": scheme and host (and port), nothing else.
std::vector<std::string> toOrigins(const std::string& value, const Source& source) {
  std::vector<std::string> origins;
  std::string_view rest = value;
  // Runs at least once, so an empty value gives an empty list. Blank pieces are skipped: a
  // trailing comma or two commas in a row add nothing.
  while (true) {
    const auto comma = rest.find(',');
    const std::string origin = trimmed(rest.substr(0, comma));
    if (!origin.empty()) {
      const auto scheme = origin.find("://");
      // The prefix tests stand first because without :// the position is npos and scheme + 3 would
      // wrap round. What follows the scheme must not be empty and must hold no slash, so an origin
      // with a closing slash is refused.
      const bool plain = (origin.rfind("http://", 0) == 0 || origin.rfind("https://", 0) == 0) &&
                         origin.size() > scheme + 3 &&
                         origin.find_first_of("/?#@ ", scheme + 3) == std::string::npos;
      if (!plain) invalid(origin, source, "expected origins such as https://shop.example.com");
      origins.push_back(origin);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return origins;
}

// An http(s) base address without query or fragment, kept without a trailing slash.
std::string toBaseUrl(const std::string& value, const Source& source) {
  const bool web = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
  // Without :// find gives npos and the sum wraps to 2; the test of web comes first below, so that
  // number is not used. A path is allowed here, unlike in toOrigins.
  const auto host = value.find("://") + 3;
  if (!web || value.size() <= host || value.find_first_of("?#@ ", host) != std::string::npos) {
    invalid(value, source, "expected an address such as http://127.0.0.1:8788/pangxie");
  }
  return value.back() == '/' ? value.substr(0, value.size() - 1) : value;
}

// Built once at the first call and kept until the program ends, so pointers and views into it stay
// valid. The order of the rows is the order in which values are applied and help is printed. A new
// row is enough for the command line, the config file and the help text to know a setting.
const std::vector<SettingOption>& settingOptions() {
  static const std::vector<SettingOption> options = {
      {"listen", "LX_LISTEN", "listen", "ADDRESS",
       "address to listen on: host:port, or [ipv6]:port",
       [](auto&) { return std::string("127.0.0.1:8787"); },
       [](Settings& s, const std::string& v, const Source& src) {
         auto address = ListenAddress::parse(v);
         if (!address) invalid(v, src, "expected host:port such as 127.0.0.1:8787 or [::1]:8787");
         s.listen = *address;
       }},
      {"data", "LX_DATA_DIR", "data", "DIR", "data directory (store and keys)",
       [](const Environment& env) { return defaultDataDir(env).string(); },
       [](Settings& s, const std::string& v, const Source& src) { s.dataDir = toPath(v, src); }},
      {"web", "LX_WEB_DIR", "web", "DIR", "built interface served as the web edition",
       [](auto&) { return std::string(LX_WEB_DIST_DEFAULT); },
       [](Settings& s, const std::string& v, const Source& src) { s.webDir = toPath(v, src); }},
      {"config", "LX_CONFIG", "", "FILE", "JSON settings file (a missing default file is fine)",
       [](const Environment& env) { return defaultConfigFile(env).string(); },
       [](Settings& s, const std::string& v, const Source& src) { s.configFile = toPath(v, src); }},
      {"tls-cert", "LX_TLS_CERT", "tlsCert", "FILE",
       "TLS certificate chain (PEM); with --tls-key serves HTTPS",
       [](auto&) { return std::string(); },
       [](Settings& s, const std::string& v, const Source& src) {
         // Empty means no certificate. It has to be let through, because the empty default also
         // runs through apply and toPath would refuse it.
         s.tlsCert = v.empty() ? fs::path{} : toPath(v, src);
       }},
      {"tls-key", "LX_TLS_KEY", "tlsKey", "FILE", "TLS private key (PEM)",
       [](auto&) { return std::string(); },
       [](Settings& s, const std::string& v, const Source& src) {
         s.tlsKey = v.empty() ? fs::path{} : toPath(v, src);
       }},
      {"max-body", "LX_MAX_BODY", "maxBody", "BYTES", "largest accepted request body in bytes",
       [](auto&) { return std::to_string(16u << 20); },
       [](Settings& s, const std::string& v, const Source& src) {
         auto bytes = toNumber(v);
         // The range is tested before the cast, so what is cast is a number within it. The default
         // is 16 << 20 = 16777216 bytes, and the upper bound 1 << 32 itself is still accepted.
         if (!bytes || *bytes < 1024 || *bytes > (1ull << 32)) {
           invalid(v, src, "expected a whole number of bytes from 1024 to 4294967296");
         }
         s.maxBody = static_cast<std::size_t>(*bytes);
       }},
      {"threads", "LX_THREADS", "threads", "N",
       "worker threads running requests (sockets never hold one)",
       [](auto&) { return std::to_string(defaultThreadCount()); },
       [](Settings& s, const std::string& v, const Source& src) {
         auto count = toNumber(v);
         if (!count || *count < 1 || *count > kMaxThreads) {
           invalid(v, src, "expected a whole number from 1 to " + std::to_string(kMaxThreads));
         }
         s.threads = static_cast<unsigned>(*count);
       }},
      {"session-days", "LX_SESSION_DAYS", "sessionDays", "DAYS",
       "days a sign-in lasts after its last use (renewed as it is used)",
       [](auto&) { return std::string("30"); },
       [](Settings& s, const std::string& v, const Source& src) {
         auto days = toNumber(v);
         if (!days || *days < 1 || *days > 3650) {
           invalid(v, src, "expected a whole number of days from 1 to 3650");
         }
         s.sessionDays = static_cast<unsigned>(*days);
       }},
      {"allowed-origins", "LX_ALLOWED_ORIGINS", "allowedOrigins", "ORIGINS",
       "other origins (comma-separated) that may send changing requests",
       [](auto&) { return std::string(); },
       [](Settings& s, const std::string& v, const Source& src) {
         s.allowedOrigins = toOrigins(v, src);
       }},
      {"phone-upload-hosts", "LX_PHONE_UPLOAD_HOSTS", "phoneUploadHosts", "ORIGINS",
       "origins (comma-separated) under which phones on the local network reach the web edition "
       "for phone uploads; empty: the request's host, else this machine's IPv4 addresses",
       [](auto&) { return std::string(); },
       [](Settings& s, const std::string& v, const Source& src) {
         s.phoneUploadHosts = toOrigins(v, src);
       }},
      {"platform-relay", "LX_PLATFORM_RELAY", "platformRelay", "direct|agent",
       "who sends the requests to trading platforms: the service itself, or each tenant's login "
       "machine (tasks then wait while it is offline)",
       [](auto&) { return std::string("direct"); },
       [](Settings& s, const std::string& v, const Source& src) {
         if (v != "direct" && v != "agent") invalid(v, src, "expected direct or agent");
         s.relayThroughAgent = v == "agent";
       }},
      {"platform-pangxie-url", "LX_PLATFORM_PANGXIE_URL", "platformPangxieUrl", "URL",
       "base address of the 螃蟹 trading platform (the sandbox platform by default)",
       [](auto&) { return std::string("http://127.0.0.1:8788/pangxie"); },
       [](Settings& s, const std::string& v, const Source& src) {
         s.platformUrls["pangxie"] = toBaseUrl(v, src);
       }},
      {"platform-panzhi-url", "LX_PLATFORM_PANZHI_URL", "platformPanzhiUrl", "URL",
       "base address of the 盼之 trading platform (the sandbox platform by default)",
       [](auto&) { return std::string("http://127.0.0.1:8788/panzhi"); },
       [](Settings& s, const std::string& v, const Source& src) {
         s.platformUrls["panzhi"] = toBaseUrl(v, src);
       }},
      {"admin-username", "LX_ADMIN_USERNAME", "adminUsername", "NAME",
       "sign-in name of the super administrator created on an empty store",
       [](auto&) { return std::string("admin"); },
       [](Settings& s, const std::string& v, const Source& src) {
         if (!auth::validUsername(v)) {
           invalid(v, src, "expected 4 to 32 letters, digits, . _ or -, starting with a letter");
         }
         s.adminUsername = v;
       }},
      {"admin-password", "LX_ADMIN_PASSWORD", "adminPassword", "PASSWORD",
       "its initial password (8-72 bytes), else one is generated and printed once",
       [](auto&) { return std::string(); },
       [](Settings& s, const std::string& v, const Source& src) {
         // An empty text is let through as none given, while toPassword would refuse it for its
         // length; the empty default relies on this.
         s.adminPassword = v.empty() ? v : toPassword(v, src);
       }},
      {"secret-key-file", "LX_SECRET_KEY_FILE", "secretKeyFile", "PATH",
       "key of the secrets kept at rest (game passwords), made at the first start; empty: "
       "<data>/secret.key",
       [](auto&) { return std::string(); },
       [](Settings& s, const std::string& v, const Source& src) {
         s.secretKeyFile = v.empty() ? fs::path{} : toPath(v, src);
       }},
      {"sealing-key-file", "LX_SEALING_KEY_FILE", "sealingKeyFile", "PATH",
       "RSA key that opens sealed request bodies, made at the first start; empty: "
       "<data>/jwe-private-key.pem (give every instance of one deployment the same file)",
       [](auto&) { return std::string(); },
       [](Settings& s, const std::string& v, const Source& src) {
         s.sealingKeyFile = v.empty() ? fs::path{} : toPath(v, src);
       }},
      {"database", "LX_DATABASE", "database", "STORE",
       "the store: sqlite:PATH, or a postgresql://user@host:port/name URL shared by several "
       "instances; empty: sqlite under the data directory",
       [](auto&) { return std::string(); },
       [](Settings& s, const std::string& v, const Source& src) {
         const bool sqlite = v.rfind("sqlite:", 0) == 0 && v.size() > 7;
         const bool postgresql = v.rfind("postgresql://", 0) == 0 || v.rfind("postgres://", 0) == 0;
         if (!v.empty() && !sqlite && !postgresql) {
           invalid(v.substr(0, v.find(':')) + ":…", src,
                   "expected sqlite:PATH or a postgresql:// URL");
         }
         // The path after sqlite: is resolved like other paths, so sqlite:store.db in
         // /srv/app/service.json becomes sqlite:/srv/app/store.db. A postgresql URL is kept as
         // given, and so is an empty text.
         s.database = sqlite ? "sqlite:" + toPath(v.substr(7), src).string() : v;
       }},
      {"demo", "LX_DEMO", "demo", "", "create the demo tenant and its users (once)",
       [](auto&) { return std::string("0"); },
       [](Settings& s, const std::string& v, const Source& src) { s.demo = toSwitch(v, src); }},
      {"test-clock", "LX_TEST_CLOCK", "testClock", "",
       "tests only: the service's time stands still and POST /api/v1/test/clock moves it "
       "(refused unless --listen is a loopback address)",
       [](auto&) { return std::string("0"); },
       [](Settings& s, const std::string& v, const Source& src) {
         s.testClock = toSwitch(v, src);
       }},
      {"demo-sellers", "LX_DEMO_SELLERS", "demoSellers", "FILE",
       "the sandbox platform's demo sellers (JSON {platform: {account, password}}): the demo "
       "tenant's stores sign in with them",
       [](auto&) { return std::string(); },
       [](Settings& s, const std::string& v, const Source& src) {
         s.demoSellers = v.empty() ? fs::path{} : toPath(v, src);
       }},
      {"demo-password", "LX_DEMO_PASSWORD", "demoPassword", "PASSWORD",
       "password of the demo users, else one is generated and printed once",
       [](auto&) { return std::string(); },
       [](Settings& s, const std::string& v, const Source& src) {
         s.demoPassword = v.empty() ? v : toPassword(v, src);
       }},
  };
  return options;
}

const SettingOption* findFlag(std::string_view flag) {
  for (const auto& option : settingOptions()) {
    if (option.flag == flag) return &option;
  }
  return nullptr;
}

// Reads the config file into key → text value. A number counts as its decimal text.
std::map<std::string, std::string> readConfigFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SettingsError("cannot read the config file " + file.string());
  std::stringstream content;
  content << in.rdbuf();
  // With false as the last argument a syntax error gives a discarded value rather than an
  // exception, so the test below can report it as a SettingsError with the file's name.
  const auto json = nlohmann::json::parse(content.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    throw SettingsError("the config file " + file.string() + " is not a JSON object");
  }
  std::map<std::string, std::string> values;
  for (const auto& item : json.items()) {
    const std::string& key = item.key();
    const auto& value = item.value();
    // A key that no row knows is refused, so a misspelt setting is noticed rather than ignored.
    // Rows without a key are left out; otherwise an empty key in the file would match the config
    // row.
    const bool known =
        std::any_of(settingOptions().begin(), settingOptions().end(),
                    [&](const auto& option) { return !option.key.empty() && option.key == key; });
    if (!known)
      throw SettingsError("unknown key \"" + key + "\" in the config file " + file.string());
    if (value.is_string()) {
      values[key] = value.get<std::string>();
    } else if (value.is_boolean()) {
      values[key] = value.get<bool>() ? "1" : "0";
    } else if (value.is_number_unsigned()) {
      // Negative and fractional numbers do not count as unsigned and end in the error below, as do
      // null, lists and objects.
      values[key] = value.dump();
    } else {
      throw SettingsError("the key \"" + key + "\" in the config file " + file.string() +
                          " must be a text, a whole number or true/false");
    }
  }
  return values;
}

}  // namespace

// Splits at the last colon, since an IPv6 host has colons of its own: [::1]:8787 gives the host
// ::1 without its brackets and the port 8787. Gives no value when a part is missing or malformed;
// whether the host exists is not looked up.
std::optional<ListenAddress> ListenAddress::parse(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const auto port = toNumber(text.substr(colon + 1));
  if (!port || *port > 65535) return std::nullopt;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (host.find(':') == std::string_view::npos) return std::nullopt;
  } else if (host.find_first_of("[]:") != std::string_view::npos) {
    return std::nullopt;  // a bare IPv6 address needs brackets
  }
  const bool plain = std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '-' || c == ':' || c == '%' || c == '_';
  });
  if (host.empty() || !plain) return std::nullopt;
  return ListenAddress{std::string(host), static_cast<std::uint16_t>(*port)};
}

std::string ListenAddress::text() const {
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

unsigned defaultThreadCount() {
  // Worker threads only run complete requests; open connections wait on the I/O threads without
  // holding one. A request works in SQLite with its pages in memory, so it is bound by the CPU:
  // one worker per core. More only add hand-offs: on two cores, four workers served small
  // requests at 0.37–0.42× nginx's rate against 0.59–0.72× with two (bench/service.sh). At
  // least two, so that one slow call never holds up every other.
  return std::max(2u, std::thread::hardware_concurrency());
}

Environment processEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    // A variable set to nothing counts as unset, so the config file or the default still gets its
    // turn. The text is copied below because getenv's pointer may not last when the environment
    // changes.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

// The steps depend on each other: collect the options, settle and read the config file, apply one
// value for each setting, then test the pairs. Help and version return early, before a setting is
// applied.
CommandLine parseCommandLine(const std::vector<std::string>& args, const Environment& env) {
  CommandLine result;
  // The keys are views of the table's own flag texts, not of the arguments or the local name, so
  // they stay valid. An option given twice keeps its last value.
  std::map<std::string_view, std::string> flags;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Returns at once: arguments after it are not looked at, though an unknown one before it has
      // already been refused.
      result.action = CommandLine::Action::ShowHelp;
      return result;
    }
    if (arg == "--version") {
      result.action = CommandLine::Action::ShowVersion;
      return result;
    }
    if (arg.rfind("--", 0) != 0) throw SettingsError("unexpected argument \"" + arg + "\"");
    const auto equals = arg.find('=');
    // Cuts the name out from behind the two dashes: in --listen=host:80 the equals sign is at 8,
    // so 8 - 2 = 6 characters give listen. Later equals signs stay in the value.
    const std::string name =
        arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const SettingOption* option = findFlag(name);
    if (option == nullptr) throw SettingsError("unknown option --" + name + " (see --help)");
    if (equals != std::string::npos) {
      flags[option->flag] = arg.substr(equals + 1);
    } else if (option->valueName.empty()) {
      // A switch does not use up the next argument, so turning one off needs --demo=0; in --demo 0
      // the 0 would be an unexpected argument.
      flags[option->flag] = "1";  // a switch
    } else if (i + 1 < args.size()) {
      flags[option->flag] = args[++i];
    } else {
      throw SettingsError("the option --" + name + " needs a value");
    }
  }

  const fs::path cwd = fs::current_path();
  auto flagSource = [&](const SettingOption& option) {
    return Source{"--" + std::string(option.flag), cwd};
  };
  auto envSource = [&](const SettingOption& option) {
    return Source{std::string(option.env), cwd};
  };

  // The config file's own location: flag, else variable, else the default (which may be absent).
  Settings& settings = result.settings;
  // Settled before the other settings, whose values may come from this file.
  const SettingOption& configOption = *findFlag("config");
  // Tells a file somebody named from the default one: a named file that cannot be read is an
  // error, a default file that does not exist is passed over.
  bool configExplicit = true;
  if (auto it = flags.find("config"); it != flags.end()) {
    configOption.apply(settings, it->second, flagSource(configOption));
  } else if (auto value = env(std::string(configOption.env))) {
    configOption.apply(settings, *value, envSource(configOption));
  } else {
    settings.configFile = defaultConfigFile(env);
    configExplicit = false;
  }
  std::map<std::string, std::string> fileValues;
  if (configExplicit || fs::exists(settings.configFile)) {
    fileValues = readConfigFile(settings.configFile);
  }
  const Source fileSource{"", settings.configFile.parent_path()};

  for (const auto& option : settingOptions()) {
    if (option.flag == "config") continue;
    if (auto it = flags.find(option.flag); it != flags.end()) {
      option.apply(settings, it->second, flagSource(option));
    } else if (auto value = env(std::string(option.env))) {
      option.apply(settings, *value, envSource(option));
    } else if (auto it = fileValues.find(std::string(option.key)); it != fileValues.end()) {
      Source source = fileSource;
      source.description = "\"" + std::string(option.key) + "\" in " + settings.configFile.string();
      option.apply(settings, it->second, source);
    } else {
      // Defaults go through apply as well, so they are checked, and a relative path among them is
      // resolved against the working directory.
      option.apply(settings, option.defaultValue(env),
                   Source{"the default of --" + std::string(option.flag), cwd});
    }
  }

  // Whoever reaches the service could move its time: only a service of this machine may.
  if (settings.testClock && settings.listen.host != "127.0.0.1" && settings.listen.host != "::1" &&
      settings.listen.host != "localhost") {
    throw SettingsError("--test-clock needs a loopback --listen address (127.0.0.1 or ::1)");
  }
  if (settings.tlsCert.empty() != settings.tlsKey.empty()) {
    throw SettingsError("--tls-cert and --tls-key must be given together");
  }
  for (const auto& file : {settings.tlsCert, settings.tlsKey}) {
    std::error_code error;
    // The overload with an error code does not throw, so a path that cannot be looked at is
    // reported like one that does not exist.
    if (!file.empty() && !fs::is_regular_file(file, error)) {
      throw SettingsError("the TLS file " + file.string() + " does not exist");
    }
  }
  return result;
}

// Prints the rows in table order. The defaults are worked out with the given environment, so the
// paths shown are the ones that would be used under it.
std::string helpText(const Environment& env) {
  std::string text =
      "Usage: zo-zoradovu-service [options]\n\n"
      "Serves the workbench API under /api/v1 and the web edition.\n"
      "Each setting comes from its option, else its environment variable, else the config\n"
      "file, else its default.\n\nOptions:\n";
  for (const auto& option : settingOptions()) {
    text += "  --";
    text += option.flag;
    if (!option.valueName.empty()) {
      text += ' ';
      text += option.valueName;
    }
    text += '\n';
    text += "      " + std::string(option.help) + "\n";
    text += "      environment " + std::string(option.env);
    if (!option.key.empty()) text += ", config key \"" + std::string(option.key) + "\"";
    const std::string byDefault = option.defaultValue(env);
    text += "; default " + (byDefault.empty() ? std::string("none") : byDefault) + "\n";
  }
  // These two are handled in parseCommandLine before the table is searched, so they have no row
  // and are written out here.
  text +=
      "  --help       show this text\n"
      "  --version    show the version\n";
  return text;
}

}  // namespace lx
