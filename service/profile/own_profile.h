// The signed-in user's own profile: what GET /auth/profile shows and the rules a saved profile
// and avatar must meet.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "users/user.h"

namespace lx::profile {

struct ProfileForm {
  std::string displayName;
  std::string email;
  std::string phone;
};

// The form of a PUT /auth/profile body: texts trimmed, each rule checked with its message
// (ApiError 400). `username` and `tenantName` are not the user's to change and are ignored.
ProfileForm readProfileForm(const nlohmann::json& body);

// An e-mail address as the profile takes it: no blanks, one @, a dotted domain, ≤ 254 chars.
bool validEmail(std::string_view email);

// "builtin:01" … "builtin:12".
bool builtInAvatar(std::string_view avatar);

// The avatar to store for a PUT /auth/avatar body: a built-in id as it is, a PNG or JPEG data
// URL as the service's own square picture; anything else is refused (ApiError 400).
std::string avatarFromBody(const nlohmann::json& body);

nlohmann::json profileJson(const users::User& user, std::string_view tenantName);

}  // namespace lx::profile
