// A store as the workbench sees it, the rules its fields follow, and its sealed secrets (login
// account, password and platform session, each bound to the store it belongs to).
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "crypto/secret_box.h"
#include "http/json_body.h"
#include "platform_gateway/platform_gateway.h"
#include "store/channel_account_store.h"
#include "store/platform_store.h"

namespace lx::channel_accounts {

inline constexpr std::string_view kUnverified = "unverified";
inline constexpr std::string_view kConnecting = "connecting";
inline constexpr std::string_view kVerified = "verified";
inline constexpr std::string_view kExpired = "expired";

// The store record answered: never a secret, only `loginAccountMasked` and `credentialBound`.
nlohmann::json storeJson(const store::ChannelAccountRecord& record,
                         const std::optional<store::Platform>& platform);

// Name, then notes, then the platform's name.
std::string storeLabel(const store::ChannelAccountRecord& record, const std::string& platformName);

// The editable fields present in `body` written onto `record` (trimmed and checked; 400 with the
// field's message otherwise). `accountType` follows the platform: only 螃蟹 has personal stores,
// and a personal 螃蟹 store has no sub-account.
void applyFields(const http::JsonBody& body, store::ChannelAccountRecord& record);

// "13****78": a quarter at most of each end, at most 3 and 4 characters.
std::string maskedAccount(std::string_view account);

// The write-only credentials of a body: trimmed login account ≤ 100, password as sent (≤ 64
// for a store).
struct Credentials {
  std::optional<std::string> loginAccount;
  std::optional<std::string> password;
};
Credentials credentialsOf(const http::JsonBody& body, std::size_t longestPassword = 64);

// A platform sign-in sealed under `context` (the record it belongs to), and opened again;
// nothing when it does not open.
std::string sealSession(const crypto::SecretBox& box, const platform_gateway::StoreSession& session,
                        std::string_view context);
std::optional<platform_gateway::StoreSession> openSession(const crypto::SecretBox& box,
                                                          std::string_view sealed,
                                                          std::string_view context);

class StoreSecrets {
 public:
  explicit StoreSecrets(const crypto::SecretBox& box) : box_(box) {}

  void setLoginAccount(store::ChannelAccountRecord& record, const std::string& account) const;
  void setPassword(store::ChannelAccountRecord& record, const std::string& password) const;
  void setSession(store::ChannelAccountRecord& record,
                  const platform_gateway::StoreSession& session) const;
  std::optional<std::string> loginAccount(const store::ChannelAccountRecord& record) const;
  std::optional<std::string> password(const store::ChannelAccountRecord& record) const;
  std::optional<platform_gateway::StoreSession> session(
      const store::ChannelAccountRecord& record) const;

 private:
  const crypto::SecretBox& box_;
};

// The platform of a code, if the service knows it.
std::optional<store::Platform> platformOf(store::Connection& connection, std::string_view code);

}  // namespace lx::channel_accounts
