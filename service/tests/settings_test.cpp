/*
 * Checks how flags, environment variables, a JSON config file and built-in defaults combine into
 * one Settings value, and how unusable input is refused. Each test passes its arguments and a map
 * standing in for the environment, so no result depends on the variables of the machine that runs
 * it. Config files are written to a temporary directory and reach the parser through LX_CONFIG or
 * --config. Refusals are judged by the text of the SettingsError.
 */
#include <gtest/gtest.h>

#include <map>

#include "settings/settings.h"
#include "tests/test_support.h"

namespace lx {
namespace {

namespace fs = std::filesystem;

// The map is moved into the closure, so the returned lookup owns its values and can outlive the
// argument. A name missing from the map gives nullopt, which differs from a variable that is set
// but empty.
Environment fakeEnvironment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// Keeps only the settings and drops the action, so a test that cares about the action, such as the
// one for --help, calls parseCommandLine itself. A SettingsError passes through to the caller.
Settings parse(const std::vector<std::string>& args, std::map<std::string, std::string> env) {
  return parseCommandLine(args, fakeEnvironment(std::move(env))).settings;
}

TEST(SettingsTest, FlagBeatsEnvironmentBeatsFileBeatsDefault) {
  testing::TempDir dir;
  // Every source gives a different port and thread count, so the result shows which one won: 9001
  // and 1 from the flags, 9002 and 2 from the environment, 9003 and 3 from this file.
  const auto config = dir.write("service.json", R"({"listen": "127.0.0.1:9003", "threads": 3,
                                                    "maxBody": 3000, "data": "from-file"})");
  const std::map<std::string, std::string> env = {{"LX_CONFIG", config.string()},
                                                  {"LX_LISTEN", "127.0.0.1:9002"},
                                                  {"LX_THREADS", "2"},
                                                  {"HOME", "/home/dealer"}};

  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string listen;
    unsigned threads;
  };
  // Each case takes away the strongest source left. The flag case also covers both spellings,
  // "--listen value" and "--threads=1". The file case must keep LX_CONFIG, or the file would not
  // be found.
  const std::vector<Case> cases = {
      {"flag", {"--listen", "127.0.0.1:9001", "--threads=1"}, env, "127.0.0.1:9001", 1},
      {"environment", {}, env, "127.0.0.1:9002", 2},
      {"file", {}, {{"LX_CONFIG", config.string()}, {"HOME", "/home/dealer"}}, "127.0.0.1:9003", 3},
      {"default", {}, {{"HOME", "/home/dealer"}}, "127.0.0.1:8787", defaultThreadCount()},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const Settings settings = parse(test.args, test.env);
    EXPECT_EQ(settings.listen.text(), test.listen);
    EXPECT_EQ(settings.threads, test.threads);
  }

  // A path from the file is taken relative to the file; defaults follow the XDG directories.
  EXPECT_EQ(parse({}, env).dataDir, dir.path() / "from-file");
  // Precedence works per setting: this environment overrides listen and threads, yet maxBody,
  // which it does not mention, still comes from the file.
  EXPECT_EQ(parse({}, env).maxBody, 3000u);
  // Nothing is written at the default config path, and parsing must still succeed. A path named
  // with --config is treated more strictly: the bad-value cases expect an absent one to be
  // refused.
  const Settings defaults = parse({}, {{"HOME", "/home/dealer"}});
  EXPECT_EQ(defaults.dataDir, fs::path("/home/dealer/.local/share/zo-zoradovu-service"));
  EXPECT_EQ(defaults.configFile, fs::path("/home/dealer/.config/zo-zoradovu-service/service.json"));
  // 16 shifted left by 20 bits is 16,777,216, that is 16 MiB.
  EXPECT_EQ(defaults.maxBody, 16u << 20);
  EXPECT_FALSE(defaults.tls());
  // XDG_DATA_HOME takes the place of the whole ".local/share" path under HOME, and wins although
  // HOME is set too.
  EXPECT_EQ(parse({}, {{"XDG_DATA_HOME", "/xdg/data"}, {"HOME", "/home/dealer"}}).dataDir,
            fs::path("/xdg/data/zo-zoradovu-service"));
}

TEST(SettingsTest, ListenAddresses) {
  // The brackets belong to the written form only: host holds the bare IPv6 address, and text()
  // puts them back.
  EXPECT_EQ(ListenAddress::parse("[::1]:8787")->host, "::1");
  EXPECT_EQ(ListenAddress::parse("[::1]:8787")->text(), "[::1]:8787");
  // Port 0 is valid and asks the system for any free port when binding.
  EXPECT_EQ(ListenAddress::parse("0.0.0.0:0")->port, 0);
  EXPECT_EQ(ListenAddress::parse("localhost:80")->host, "localhost");
  // In turn: no host or no port, a port one above the maximum of 65535, an IPv6 address without
  // brackets, trailing characters after the port, an unclosed bracket and a space in the host.
  for (const char* bad : {"8787", ":8787", "127.0.0.1:", "127.0.0.1:65536", "::1:8787",
                          "127.0.0.1:80x", "[::1:80", "a b:80"}) {
    EXPECT_FALSE(ListenAddress::parse(bad)) << bad;
  }
}

TEST(SettingsTest, BadValuesNameTheirSource) {
  testing::TempDir dir;
  const auto badFile = dir.write("bad.json", R"({"threads": "many"})");
  // One letter short of "threads": a mistyped key must be reported, not silently ignored.
  const auto unknownKey = dir.write("unknown.json", R"({"thread": 4})");
  const auto notJson = dir.write("broken.json", "{");
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // A fragment that the error message must contain, not the whole message.
    std::string mentions;
  };
  const std::vector<Case> cases = {
      {{"--threads", "0"}, {}, "--threads"},
      {{}, {{"LX_MAX_BODY", "lots"}}, "LX_MAX_BODY"},
      {{"--listen", "nowhere"}, {}, "--listen"},
      {{"--config", badFile.string()}, {}, "\"threads\" in " + badFile.string()},
      {{"--config", unknownKey.string()}, {}, "unknown key \"thread\""},
      {{"--config", notJson.string()}, {}, "not a JSON object"},
      {{"--config", (dir.path() / "absent.json").string()}, {}, "cannot read"},
      {{"--tls-cert", "cert.pem"}, {}, "together"},
      {{"--tls-cert", "/no/cert.pem", "--tls-key", "/no/key.pem"}, {}, "does not exist"},
      {{"--port", "1"}, {}, "unknown option --port"},
      {{"--listen"}, {}, "needs a value"},
      {{"--session-days", "0"}, {}, "--session-days"},
      {{}, {{"LX_ALLOWED_ORIGINS", "https://a.example.com/path"}}, "LX_ALLOWED_ORIGINS"},
      {{"--admin-username", "1admin"}, {}, "--admin-username"},
      {{}, {{"LX_DEMO", "maybe"}}, "LX_DEMO"},
      {{"--test-clock", "--listen", "0.0.0.0:8787"}, {}, "--test-clock needs a loopback"},
  };
  for (const auto& test : cases) {
    try {
      parseCommandLine(test.args, fakeEnvironment(test.env));
      // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted: " << test.mentions;
    } catch (const SettingsError& error) {
      EXPECT_NE(std::string(error.what()).find(test.mentions), std::string::npos) << error.what();
    }
  }
}

TEST(SettingsTest, SignInSettings) {
  const auto env = fakeEnvironment({{"HOME", "/home/dealer"}});
  const Settings defaults = parseCommandLine({}, env).settings;
  EXPECT_EQ(defaults.sessionDays, 30u);
  EXPECT_TRUE(defaults.allowedOrigins.empty());
  EXPECT_EQ(defaults.adminUsername, "admin");
  EXPECT_TRUE(defaults.adminPassword.empty());
  EXPECT_FALSE(defaults.demo);
  EXPECT_FALSE(defaults.testPasswordHashing);
  EXPECT_FALSE(defaults.testClock);
  EXPECT_TRUE(parse({"--test-clock", "--listen", "[::1]:0"}, {}).testClock);

  // Flags and variables are mixed on purpose. --demo without a value means on, and the spaces
  // around the comma-separated origins must be trimmed.
  const Settings given =
      parse({"--demo", "--session-days=7", "--allowed-origins",
             " https://shop.example.com , http://127.0.0.1:5173"},
            {{"LX_ADMIN_PASSWORD", "Secret-pass-1"}, {"LX_DEMO_PASSWORD", "Demo-pass-1"}});
  EXPECT_TRUE(given.demo);
  EXPECT_EQ(given.sessionDays, 7u);
  EXPECT_EQ(given.allowedOrigins,
            (std::vector<std::string>{"https://shop.example.com", "http://127.0.0.1:5173"}));
  EXPECT_EQ(given.adminPassword, "Secret-pass-1");
  EXPECT_EQ(given.demoPassword, "Demo-pass-1");
  // A flag can also switch off what the environment switched on.
  EXPECT_FALSE(parse({"--demo=0"}, {{"LX_DEMO", "1"}}).demo);

  // A password that breaks the length rule is refused without being repeated.
  try {
    // Seven characters. The check below is the reverse of the one for other bad values: the
    // message must not contain the input, since it may end up in a log.
    parse({"--admin-password", "short7!"}, {});
    ADD_FAILURE() << "accepted";
  } catch (const SettingsError& error) {
    EXPECT_EQ(std::string(error.what()).find("short7!"), std::string::npos) << error.what();
  }
}

TEST(SettingsTest, HelpListsEverySetting) {
  const auto env = fakeEnvironment({{"HOME", "/home/dealer"}});
  // --help decides the action even when it follows other valid options.
  EXPECT_EQ(parseCommandLine({"--threads", "2", "--help"}, env).action,
            CommandLine::Action::ShowHelp);
  const std::string help = helpText(env);
  // This list is kept by hand, so a new setting is checked only once its flag and variable are
  // added here.
  for (const char* item : {"--listen",
                           "LX_LISTEN",
                           "--data",
                           "LX_DATA_DIR",
                           "--web",
                           "LX_WEB_DIR",
                           "--config",
                           "LX_CONFIG",
                           "--tls-cert",
                           "LX_TLS_CERT",
                           "--tls-key",
                           "LX_TLS_KEY",
                           "--max-body",
                           "LX_MAX_BODY",
                           "--threads",
                           "LX_THREADS",
                           "--session-days",
                           "LX_SESSION_DAYS",
                           "--allowed-origins",
                           "LX_ALLOWED_ORIGINS",
                           "--admin-username",
                           "LX_ADMIN_USERNAME",
                           "--admin-password",
                           "LX_ADMIN_PASSWORD",
                           "--demo",
                           "LX_DEMO",
                           "--demo-password",
                           "LX_DEMO_PASSWORD"}) {
    EXPECT_NE(help.find(item), std::string::npos) << item;
  }
}

}  // namespace
}  // namespace lx
