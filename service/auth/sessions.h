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
#include "crypto/secret_box.h"
#include "store/database.h"

namespace lx::auth {

class SessionManager {
 public:
  // `keys` (which derives the cross-site tokens) must outlive the manager.
  SessionManager(std::chrono::seconds lifetime, bool secureCookies, Clock clock,
                 const crypto::SecretBox& keys);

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
  // The cross-site token of a session: an HMAC of its cookie token under the service's key, so
  // only a page that can read this site's cookies knows it, and it changes with every sign-in.
  std::string xsrfTokenFor(std::string_view sessionToken) const;
  // A token for a browser without a session (before the sign-in, after the sign-out).
  static std::string unboundXsrfToken();

  static std::string hashToken(std::string_view token);

 private:
  std::chrono::seconds lifetime_;
  bool secureCookies_;
  Clock clock_;
  const crypto::SecretBox& keys_;
};

}  // namespace lx::auth
