// What the login machine keeps between runs, in one file readable only by its user (0600): the
// service it signed up with, its device id and token (so a restart needs no password), and each
// store's platform cookies.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "cookie_jar.h"

namespace lx::agent {

struct Registration {
  std::string service;  // the service's origin the token belongs to
  std::string deviceId;
  std::string token;
};

class AgentState {
 public:
  explicit AgentState(std::filesystem::path file);

  // $XDG_STATE_HOME/zo-zoradovu/agent.json, or ~/.local/state/zo-zoradovu/agent.json.
  static std::filesystem::path defaultFile();

  // Reads the file; a missing file is an empty state. Throws std::runtime_error for a file that
  // cannot be read or parsed.
  void load();

  std::optional<Registration> registration() const;
  void setRegistration(const Registration& registration);
  void forgetRegistration();

  // The store's Cookie header (empty when it has none).
  std::string cookieHeader(const std::string& storeId) const;
  // Keeps the answer's Set-Cookie lines for the store; saves when the jar changed.
  void takeCookies(const std::string& storeId,
                   const std::vector<std::pair<std::string, std::string>>& answerHeaders);

  const std::filesystem::path& file() const { return file_; }

 private:
  // Writes the whole state to a 0600 file beside the target, then renames it over the target.
  void saveLocked() const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::optional<Registration> registration_;
  std::map<std::string, CookieJar> jars_;
};

}  // namespace lx::agent
