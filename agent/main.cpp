// zo-zoradovu-agent: the login machine. Signs up with the service as the chosen workspace's
// machine (once; the token is kept), then polls for commands and carries them out, a few at a
// time, until stopped.
//
//   zo-zoradovu-agent [--service URL] [--user NAME] [--password-file FILE] [--tenant ID]
//                     [--device NAME] [--state FILE] [--once] [--open URL]
//
// The password comes from LX_AGENT_PASSWORD or --password-file, never from the command line.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "agent_log.h"
#include "agent_state.h"
#include "relay.h"
#include "service_client.h"

namespace {

using namespace lx::agent;
using nlohmann::json;

constexpr const char* kDefaultService = "http://127.0.0.1:8787";
constexpr std::size_t kRelayThreads = 4;
// After a failed poll, the wait grows to this.
constexpr int kLongestRetryMs = 30000;
// While work keeps coming (a task's items one after another), for this long after the last
// command the poll asks the service to hold it this long for the next one, and polls again at
// once; else it waits as the service says.
constexpr int kBusyPollWaitMs = 50;
constexpr auto kBusyWindow = std::chrono::seconds(2);

// Set by SIGINT and SIGTERM; read by the main thread only.
volatile std::sig_atomic_t stopping = 0;

void onSignal(int /*signal*/) { stopping = 1; }

struct Options {
  std::string service = kDefaultService;
  std::string user;
  std::optional<std::string> password;
  std::optional<std::string> tenant;
  std::string device;
  std::filesystem::path state;
  bool once = false;
};

void usage() {
  std::cerr << "用法：zo-zoradovu-agent [--service URL] [--user 账号] [--password-file 文件]\n"
               "                         [--tenant 租户ID] [--device 设备名称] [--state 文件]\n"
               "                         [--once] [--open URL]\n"
               "密码从环境变量 LX_AGENT_PASSWORD 或 --password-file 读取。\n";
}

std::string hostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "登录机";
  return name;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  std::optional<std::filesystem::path> passwordFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) {
        std::cerr << "选项 " << arg << " 缺少取值\n";
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    std::optional<std::string> given;
    if (arg == "--once") {
      options.once = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      usage();
      std::exit(0);
    }
    if (arg != "--service" && arg != "--user" && arg != "--password-file" && arg != "--tenant" &&
        arg != "--device" && arg != "--state" && arg != "--open") {
      std::cerr << "未知选项：" << arg << "\n";
      usage();
      return std::nullopt;
    }
    given = value();
    if (!given) return std::nullopt;
    if (arg == "--service") options.service = *given;
    if (arg == "--user") options.user = *given;
    if (arg == "--password-file") passwordFile = *given;
    if (arg == "--tenant") options.tenant = *given;
    if (arg == "--device") options.device = *given;
    if (arg == "--state") options.state = *given;
    // --open: what the voradoz:// link passes; the program starts the same way.
  }
  if (const char* password = std::getenv("LX_AGENT_PASSWORD"); password != nullptr && *password) {
    options.password = password;
  }
  if (passwordFile) {
    std::ifstream in(*passwordFile);
    if (!in) {
      std::cerr << "无法读取密码文件 " << passwordFile->string() << "\n";
      return std::nullopt;
    }
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    options.password = line;
  }
  if (options.device.empty()) options.device = hostName();
  if (options.state.empty()) options.state = AgentState::defaultFile();
  return options;
}

// A few threads that carry out the commands, so that a slow platform holds up no other.
class Pool {
 public:
  explicit Pool(std::size_t threads) {
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
  }
  ~Pool() {
    {
      const std::scoped_lock lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void add(std::function<void()> job) {
    {
      const std::scoped_lock lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // closing, nothing left
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

void sleepFor(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (stopping == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, 50)));
  }
}

// The token to use: the saved one for this service, or a new sign-up with the password.
std::optional<Registration> registration(const Options& options, AgentState& state,
                                         const ServiceClient& service, bool refused) {
  if (!refused) {
    if (auto saved = state.registration(); saved && saved->service == service.origin()) {
      return saved;
    }
  }
  if (options.user.empty() || !options.password) {
    std::cerr << (refused ? "登录机凭证已失效，" : "登录机尚未登录，")
              << "请用 --user 指定账号，并通过环境变量 LX_AGENT_PASSWORD 或 --password-file "
                 "提供密码后重新启动\n";
    return std::nullopt;
  }
  logLine("以 " + options.user + " 登录 " + service.origin());
  auto signedUp = service.signUp({options.user, *options.password, options.tenant, options.device});
  state.setRegistration(signedUp);
  logLine("登录机已登记为 " + options.device + "（设备 " + signedUp.deviceId + "）");
  return signedUp;
}

int run(const Options& options) {
  AgentState state(options.state);
  state.load();
  const ServiceClient service(options.service);
  auto current = registration(options, state, service, false);
  if (!current) return 2;

  Pool pool(kRelayThreads);
  std::atomic<int> running{0};
  int retryMs = 1000;
  bool announced = false;
  auto lastWork = std::chrono::steady_clock::time_point{};
  while (stopping == 0) {
    Poll poll;
    try {
      const bool busy = std::chrono::steady_clock::now() - lastWork < kBusyWindow;
      poll = service.poll(current->token, busy ? kBusyPollWaitMs : 0);
      retryMs = 1000;
      if (!announced) {
        logLine("已连接服务 " + service.origin() + "，等待命令");
        announced = true;
      }
    } catch (const AgentError& error) {
      if (!error.unauthorized()) {
        logLine(error.what());
        if (options.once) return 1;
        sleepFor(retryMs);
        retryMs = std::min(retryMs * 2, kLongestRetryMs);
        continue;
      }
      logLine(std::string("服务拒绝了登录机凭证：") + error.what());
      state.forgetRegistration();
      current = registration(options, state, service, true);
      if (!current) return 2;
      continue;
    } catch (const std::exception& error) {
      logLine(error.what());
      if (options.once) return 1;
      sleepFor(retryMs);
      retryMs = std::min(retryMs * 2, kLongestRetryMs);
      continue;
    }
    const std::string token = current->token;
    for (const auto& command : poll.commands) {
      ++running;
      pool.add([&service, &state, &running, token, command] {
        const auto id = command.value("id", std::string());
        json result;
        try {
          result = carryOut(command, state);
        } catch (const std::exception& error) {
          logLine("命令 " + id + " 未能完成：" + error.what());
          result = {{"ok", false}, {"result", {{"error", "登录机未能发出请求"}}}};
        }
        service.giveResult(token, id, result);
        --running;
      });
    }
    if (options.once) break;
    // Commands came: there may be more at once; soon after work the service held the poll;
    // else it says when to look again.
    const auto now = std::chrono::steady_clock::now();
    if (!poll.commands.empty()) {
      lastWork = now;
    } else if (now - lastWork >= kBusyWindow) {
      sleepFor(poll.pollAfterMs);
    }
  }
  while (running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) return 64;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return run(*options);
  } catch (const AgentError& error) {
    logLine(error.what());
    return 1;
  } catch (const std::exception& error) {
    logLine(std::string("登录机出错：") + error.what());
    return 1;
  }
}
