// Starting, finding, sliding and ending sign-in sessions. A session token is 256 random bits
// (base64url in the cookie); the store keeps only its SHA-256. A session lasts `--session-days`
// from its last use and is extended as it is used (at most once a minute, to spare the store).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "auth/session.h"
#include "common/clock.h"
#include "store/database.h"

namespace lx::auth {

class SessionManager {
 public:
  SessionManager(std::chrono::seconds lifetime, bool secureCookies, Clock clock);

  struct Started {
    Session session;
    std::string token;  // for the cookie only; never stored
  };
  // Stores a new session; expired sessions of every user are cleared on the way.
  Started start(store::Connection& connection, Session details) const;
  // The active session of a cookie token, extended when it is due.
  std::optional<Session> find(store::Connection& connection, std::string_view token,
                              bool* extended = nullptr) const;
  void end(store::Connection& connection, std::string_view token) const;

  std::string sessionCookie(std::string_view token) const;
  std::string clearedSessionCookie() const;
  std::string xsrfCookie(std::string_view value) const;

  static std::string hashToken(std::string_view token);

 private:
  std::chrono::seconds lifetime_;
  bool secureCookies_;
  Clock clock_;
};

}  // namespace lx::auth
