/*
 * Keeps the sign-up and the stores' cookies in memory behind one mutex and mirrors them to a JSON
 * file. Setters change memory first, then rewrite the whole file through saveLocked() under the
 * same lock. Call load() before any of them, since a save writes only what memory holds and would
 * replace what an earlier run stored.
 */
#include "agent_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lx::agent {

namespace fs = std::filesystem;
using nlohmann::json;

AgentState::AgentState(fs::path file) : file_(std::move(file)) {}

fs::path AgentState::defaultFile() {
  const char* state = std::getenv("XDG_STATE_HOME");
  fs::path base;
  // A relative XDG_STATE_HOME is ignored, as the XDG rules ask. With HOME unset or empty too, the
  // path starts at the working directory.
  if (state != nullptr && *state == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home != nullptr && *home != '\0' ? home : ".") / ".local" / "state";
  }
  return base / "zo-zoradovu" / "agent.json";
}

void AgentState::load() {
  const std::scoped_lock lock(mutex_);
  std::ifstream in(file_);
  if (!in) {
    // The stream fails alike for a missing and an unreadable file; only the second is an error.
    if (fs::exists(file_)) throw std::runtime_error("无法读取状态文件 " + file_.string());
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, broken JSON gives a discarded value, which is_object() turns down along
  // with arrays and plain values.
  const auto stored = json::parse(text.str(), nullptr, false);
  if (!stored.is_object()) throw std::runtime_error("状态文件已损坏：" + file_.string());
  const auto token = stored.value("token", "");
  if (!token.empty()) {
    registration_ = Registration{stored.value("service", ""), stored.value("deviceId", ""), token};
  }
  if (const auto found = stored.find("cookieJars"); found != stored.end() && found->is_object()) {
    for (const auto& [store, jar] : found->items()) jars_[store] = CookieJar::fromJson(jar);
  }
}

std::optional<Registration> AgentState::registration() const {
  const std::scoped_lock lock(mutex_);
  return registration_;
}

void AgentState::setRegistration(const Registration& registration) {
  const std::scoped_lock lock(mutex_);
  registration_ = registration;
  saveLocked();
}

void AgentState::forgetRegistration() {
  const std::scoped_lock lock(mutex_);
  registration_.reset();
  saveLocked();
}

std::string AgentState::cookieHeader(const std::string& storeId) const {
  const std::scoped_lock lock(mutex_);
  const auto found = jars_.find(storeId);
  return found == jars_.end() ? std::string() : found->second.cookieHeader();
}

void AgentState::takeCookies(
    const std::string& storeId,
    const std::vector<std::pair<std::string, std::string>>& answerHeaders) {
  const std::scoped_lock lock(mutex_);
  // operator[] makes an empty jar for a new store; saveLocked() leaves empty jars out of the file.
  if (jars_[storeId].take(answerHeaders)) saveLocked();
}

// The caller must hold mutex_; it is not recursive, so locking it again here would hang.
void AgentState::saveLocked() const {
  json stored = json::object();
  if (registration_) {
    stored["service"] = registration_->service;
    stored["deviceId"] = registration_->deviceId;
    stored["token"] = registration_->token;
  }
  json jars = json::object();
  for (const auto& [store, jar] : jars_) {
    if (!jar.empty()) jars[store] = jar.toJson();
  }
  stored["cookieJars"] = std::move(jars);
  const std::string text = stored.dump(2) + "\n";

  if (file_.has_parent_path()) {
    fs::create_directories(file_.parent_path());
    // The folder holds secrets as well: only its user may look into it.
    ::chmod(file_.parent_path().c_str(), S_IRWXU);
  }
  const fs::path temporary = file_.string() + ".tmp";
  // The mode counts only when open() creates the file, so fchmod sets it again for a leftover one.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw std::runtime_error("无法写入状态文件 " + temporary.string() + "：" +
                             std::strerror(errno));
  }
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  std::size_t written = 0;
  bool failed = false;
  while (written < text.size()) {
    const auto n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = true;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // Each call stands left of || so that it runs even after an earlier failure. Syncing before the
  // rename keeps the target's name from pointing at data not yet on disk.
  failed = ::fsync(fd) != 0 || failed;
  failed = ::close(fd) != 0 || failed;
  // After a failure the rename is skipped and the old file stays as it was.
  if (failed || ::rename(temporary.c_str(), file_.c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw std::runtime_error("无法写入状态文件 " + file_.string());
  }
}

}  // namespace lx::agent
