// The login machine program as a child process for tests and benchmarks: its arguments, its
// password in the environment, its stderr in a file; SIGKILL when the caller is done with it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifndef LX_AGENT_BINARY
#error "LX_AGENT_BINARY must name the login machine program"
#endif

extern char** environ;

namespace lx::testing {

class AgentProcess {
 public:
  AgentProcess(const std::vector<std::string>& args, const std::string& password,
               const std::filesystem::path& log) {
    // Everything the child needs is made before the fork: the service's threads may hold
    // locks that a forked child would wait on forever.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!std::string_view(*entry).starts_with("LX_AGENT_PASSWORD=")) {
        environment.emplace_back(*entry);
      }
    }
    if (!password.empty()) environment.push_back("LX_AGENT_PASSWORD=" + password);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{LX_AGENT_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    child_ = fork();
    if (child_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(fd, STDERR_FILENO);
      execve(LX_AGENT_BINARY, argv.data(), envp.data());
      _exit(127);
    }
    close(fd);
  }
  ~AgentProcess() { kill(); }
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  void kill() {
    if (child_ <= 0) return;
    ::kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    child_ = -1;
  }

  // The exit code once it ends by itself within `limit`; -1 if it is still running.
  int exitCode(std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (child_ > 0 && std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t child_ = -1;
};

}  // namespace lx::testing
