// The sandbox trading platform as its own process for a test: started on a free port with a
// scratch store, its control API and the demo sellers; stopped with SIGTERM at the end.
#pragma once

#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>

#ifndef LX_SANDBOX_BINARY
#error "LX_SANDBOX_BINARY must name the sandbox program"
#endif

namespace lx::testing {

class SandboxProcess {
 public:
  explicit SandboxProcess(const std::filesystem::path& dir) {
    const auto data = (dir / "sandbox.sqlite").string();
    int output[2];
    if (pipe(output) != 0) throw std::runtime_error("pipe");
    child_ = fork();
    if (child_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test run that dies
      dup2(output[1], STDOUT_FILENO);
      close(output[0]);
      execl(LX_SANDBOX_BINARY, LX_SANDBOX_BINARY, "--listen", "127.0.0.1:0", "--data", data.c_str(),
            "--control", "--demo", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(output[1]);
    std::string line;
    char c = 0;
    while (read(output[0], &c, 1) == 1 && c != '\n') line += c;
    close(output[0]);
    std::smatch match;
    if (!std::regex_search(line, match, std::regex("http://127\\.0\\.0\\.1:([0-9]+)"))) {
      stop();
      throw std::runtime_error("the sandbox did not start: " + line);
    }
    port_ = std::stoi(match[1].str());
  }
  ~SandboxProcess() { stop(); }
  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  int port() const { return port_; }
  std::string baseUrl(const std::string& platform) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + platform;
  }

  // A control call; the answer's JSON (a test failure shows in the status).
  nlohmann::json control(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nlohmann::json::object()) const {
    httplib::Client client("127.0.0.1", port_);
    const auto result = method == "PUT"      ? client.Put(path, body.dump(), "application/json")
                        : method == "DELETE" ? client.Delete(path)
                        : method == "GET"    ? client.Get(path)
                                             : client.Post(path, body.dump(), "application/json");
    if (!result || result->status >= 400) {
      throw std::runtime_error("sandbox control " + path + " failed");
    }
    return nlohmann::json::parse(result->body, nullptr, false);
  }

  // The demo sellers' {account, password} of a platform.
  static nlohmann::json demoSeller(const std::string& platform) {
    std::ifstream file(std::filesystem::path(LX_REPO_DIR) / "sandbox/demo-sellers.json");
    return nlohmann::json::parse(file).at(platform);
  }

 private:
  void stop() {
    if (child_ <= 0) return;
    kill(child_, SIGTERM);
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
  }

  pid_t child_ = -1;
  int port_ = 0;
};

}  // namespace lx::testing
