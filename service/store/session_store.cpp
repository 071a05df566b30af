#include "store/session_store.h"

namespace lx::store {

void SessionStore::insert(const auth::Session& session) {
  connection_.execute(
      "INSERT INTO sessions (token_hash, user_id, workspace, tenant_id, client, remember_account,"
      " address, user_agent, created_at, last_seen_at, expires_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      session.tokenHash, session.userId, auth::workspaceName(session.workspace), session.tenantId,
      session.client, session.rememberAccount, session.address, session.userAgent,
      session.createdAt, session.lastSeenAt, session.expiresAt);
}

namespace {

constexpr std::string_view kColumns =
    "token_hash, user_id, workspace, tenant_id, client, remember_account, address, user_agent,"
    " created_at, last_seen_at, expires_at";

auth::Session readSession(const Row& row) {
  auth::Session session;
  session.tokenHash = row.text(0);
  session.userId = row.text(1);
  session.workspace = row.text(2) == "tenant" ? auth::Workspace::Tenant : auth::Workspace::Platform;
  session.tenantId = row.optionalText(3);
  session.client = row.text(4);
  session.rememberAccount = row.boolean(5);
  session.address = row.text(6);
  session.userAgent = row.text(7);
  session.createdAt = row.text(8);
  session.lastSeenAt = row.text(9);
  session.expiresAt = row.text(10);
  return session;
}

}  // namespace

std::optional<auth::Session> SessionStore::findActive(std::string_view tokenHash,
                                                      std::string_view now) {
  auto query = connection_.prepare("SELECT " + std::string(kColumns) +
                                   " FROM sessions WHERE token_hash = ? AND expires_at > ?");
  if (!query.bind(tokenHash, now).next()) return std::nullopt;
  return readSession(query.row());
}

std::vector<auth::Session> SessionStore::activeOf(std::string_view userId, std::string_view now) {
  auto query = connection_.prepare("SELECT " + std::string(kColumns) +
                                   " FROM sessions WHERE user_id = ? AND expires_at > ?"
                                   " ORDER BY created_at DESC, token_hash");
  query.bind(userId, now);
  std::vector<auth::Session> sessions;
  while (query.next()) sessions.push_back(readSession(query.row()));
  return sessions;
}

void SessionStore::touch(std::string_view tokenHash, std::string_view lastSeenAt,
                         std::string_view expiresAt) {
  connection_.execute("UPDATE sessions SET last_seen_at = ?, expires_at = ? WHERE token_hash = ?",
                      lastSeenAt, expiresAt, tokenHash);
}

void SessionStore::setWorkspace(std::string_view tokenHash, auth::Workspace workspace,
                                const std::optional<std::string>& tenantId) {
  connection_.execute("UPDATE sessions SET workspace = ?, tenant_id = ? WHERE token_hash = ?",
                      auth::workspaceName(workspace), tenantId, tokenHash);
}

void SessionStore::remove(std::string_view tokenHash) {
  connection_.execute("DELETE FROM sessions WHERE token_hash = ?", tokenHash);
}

void SessionStore::removeOthers(std::string_view userId, std::string_view keepTokenHash) {
  connection_.execute("DELETE FROM sessions WHERE user_id = ? AND token_hash <> ?", userId,
                      keepTokenHash);
}

std::int64_t SessionStore::removeAllOf(std::string_view userId) {
  return connection_.execute("DELETE FROM sessions WHERE user_id = ?", userId);
}

std::int64_t SessionStore::removeExpired(std::string_view now) {
  return connection_.execute("DELETE FROM sessions WHERE expires_at <= ?", now);
}

}  // namespace lx::store
