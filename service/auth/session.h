// A sign-in session. The browser holds a random token in the `lx_session` cookie; the store holds
// only its SHA-256, with the user, the current workspace and what the sign-in records show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lx::auth {

enum class Workspace { Platform, Tenant };

std::string_view workspaceName(Workspace workspace);  // "platform", "tenant"

struct Session {
  std::string tokenHash;
  std::string userId;
  Workspace workspace = Workspace::Platform;
  std::optional<std::string> tenantId;  // the current tenant in the tenant workspace
  std::string client;                   // "desktop" or "web"
  bool rememberAccount = false;
  std::string address;
  std::string userAgent;
  std::string createdAt;
  std::string lastSeenAt;
  std::string expiresAt;
};

}  // namespace lx::auth
