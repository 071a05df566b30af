/*
 * Creates, finds, extends and ends sign-in sessions, and builds their cookies and cross-site
 * tokens. The clear token goes out only through Started and the cookie; the store is asked and
 * written by its hash alone. Expiry slides: find pushes it forward once the last recorded use is
 * old enough. The manager keeps no per-session state, so each call works on the connection it is
 * given.
 */
#include "auth/sessions.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "auth/cookies.h"
#include "common/base64url.h"
#include "common/digest.h"
#include "common/utc_time.h"
#include "store/session_store.h"

namespace lx::auth {

namespace {

constexpr std::size_t kTokenBytes = 32;
constexpr std::size_t kTokenTextLength = 43;  // base64url of 32 bytes
constexpr auto kTouchInterval = std::chrono::minutes(1);

std::string newToken() {
  std::string bytes(kTokenBytes, '\0');
  // RAND_bytes returns 1 on success only. Any other result has to stop the sign-in, since the
  // buffer could still hold its zero bytes and give a guessable token.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), kTokenBytes) != 1) {
    throw std::runtime_error("the system random generator failed");
  }
  return base64UrlEncode(bytes);
}

}  // namespace

std::string_view workspaceName(Workspace workspace) {
  return workspace == Workspace::Tenant ? "tenant" : "platform";
}

SessionManager::SessionManager(std::chrono::seconds lifetime, bool secureCookies, Clock clock,
                               const crypto::SecretBox& keys)
    : lifetime_(lifetime), secureCookies_(secureCookies), clock_(std::move(clock)), keys_(keys) {}

std::string SessionManager::hashToken(std::string_view token) { return sha256Hex(token); }

SessionManager::Started SessionManager::start(store::Connection& connection,
                                              Session details) const {
  const TimePoint now = clock_();
  store::SessionStore sessions(connection);
  sessions.removeExpired(formatUtc(now));
  // The hash and the three times are set here, so whatever the caller put in those fields of
  // details is overwritten.
  Started started{std::move(details), newToken()};
  Session& session = started.session;
  session.tokenHash = hashToken(started.token);
  session.createdAt = formatUtc(now);
  session.lastSeenAt = session.createdAt;
  session.expiresAt = formatUtc(now + lifetime_);
  sessions.insert(session);
  return started;
}

std::optional<Session> SessionManager::find(store::Connection& connection, std::string_view token,
                                            bool* extended) const {
  if (extended != nullptr) *extended = false;
  // Text that newToken could not have produced is turned away before the store is asked: 32 bytes
  // give exactly 43 base64url characters without padding.
  if (token.size() != kTokenTextLength || !base64UrlDecode(token)) return std::nullopt;
  const TimePoint now = clock_();
  store::SessionStore sessions(connection);
  auto session = sessions.findActive(hashToken(token), formatUtc(now));
  if (!session) return std::nullopt;
  // Times are compared as text, so formatUtc must keep giving text that sorts in time order. A
  // session last seen at 12:00:00 is left alone at 12:00:40, and is written and extended at
  // 12:01:00.
  if (session->lastSeenAt <= formatUtc(now - kTouchInterval)) {
    session->lastSeenAt = formatUtc(now);
    session->expiresAt = formatUtc(now + lifetime_);
    sessions.touch(session->tokenHash, session->lastSeenAt, session->expiresAt);
    if (extended != nullptr) *extended = true;
  }
  return session;
}

void SessionManager::end(store::Connection& connection, std::string_view token) const {
  store::SessionStore(connection).remove(hashToken(token));
}

std::string SessionManager::sessionCookie(std::string_view token) const {
  return setCookieLine(kSessionCookie, token, {true, secureCookies_, lifetime_});
}

std::string SessionManager::clearedSessionCookie() const {
  // An empty value with a lifetime of zero replaces the cookie; the other settings match
  // sessionCookie.
  return setCookieLine(kSessionCookie, "", {true, secureCookies_, std::chrono::seconds(0)});
}

std::string SessionManager::xsrfCookie(std::string_view value) const {
  return setCookieLine(kXsrfCookie, value, {false, secureCookies_, lifetime_});
}

std::string SessionManager::xsrfTokenFor(std::string_view sessionToken) const {
  // Computed from the cookie token each time, so it needs no storing. Changing the label or the
  // key changes the token of every running session.
  return base64UrlEncode(keys_.mac("xsrf-token", sessionToken));
}

std::string SessionManager::unboundXsrfToken() { return newToken(); }

}  // namespace lx::auth
