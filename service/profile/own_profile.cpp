/*
 * Turns profile request bodies into checked values and a stored user into the JSON the client
 * sees. Text members pass through one trimming reader before the length and e-mail rules run, and
 * the first broken rule ends the request with its message. An avatar is either a built-in id
 * passed through unchanged or a picture that is read, squared and written out again as a data URL.
 * These functions hold no state and do not touch the store.
 */
#include "profile/own_profile.h"

#include <algorithm>

#include "common/text.h"
#include "http/api_error.h"
#include "profile/avatar_picture.h"

namespace lx::profile {

namespace {

constexpr std::size_t kLongestDisplayName = 80;
constexpr std::size_t kLongestEmail = 254;
constexpr std::size_t kLongestPhone = 32;
constexpr int kBuiltInAvatars = 12;

// A missing or null member reads as empty text, so a body without "phone" yields an empty phone in
// the form; a number or other type is a 400.
std::string textMember(const nlohmann::json& body, const char* name) {
  const auto it = body.find(name);
  if (it == body.end() || it->is_null()) return {};
  if (!it->is_string()) throw http::ApiError::badRequest();
  return trimmed(it->get<std::string>());
}

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
// count as control characters.
bool blankOrControl(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; }

}  // namespace

bool validEmail(std::string_view email) {
  if (email.empty() || email.size() > kLongestEmail) return false;
  if (std::any_of(email.begin(), email.end(), blankOrControl)) return false;
  const auto at = email.find('@');
  if (at == 0 || at == std::string_view::npos || email.find('@', at + 1) != std::string::npos) {
    return false;
  }
  // The domain: two or more non-empty labels.
  const std::string_view domain = email.substr(at + 1);
  return domain.find('.') != std::string_view::npos && !domain.starts_with('.') &&
         !domain.ends_with('.') && domain.find("..") == std::string_view::npos;
}

bool builtInAvatar(std::string_view avatar) {
  constexpr std::string_view kPrefix = "builtin:";
  // The exact length of ten characters makes both digit reads below safe and refuses "builtin:1";
  // "builtin:00" and "builtin:13" fail the range check.
  if (avatar.size() != kPrefix.size() + 2 || !avatar.starts_with(kPrefix)) return false;
  const char tens = avatar[kPrefix.size()];
  const char ones = avatar[kPrefix.size() + 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
  const int number = (tens - '0') * 10 + (ones - '0');
  return number >= 1 && number <= kBuiltInAvatars;
}

ProfileForm readProfileForm(const nlohmann::json& body) {
  if (!body.is_object()) throw http::ApiError::badRequest();
  ProfileForm form{textMember(body, "displayName"), textMember(body, "email"),
                   textMember(body, "phone")};
  if (form.displayName.empty()) throw http::ApiError::validation("请输入显示名称");
  if (characterCount(form.displayName) > kLongestDisplayName) {
    throw http::ApiError::validation("显示名称最多80字");
  }
  if (!form.email.empty() && !validEmail(form.email)) {
    throw http::ApiError::validation("请输入有效的邮箱地址");
  }
  if (characterCount(form.phone) > kLongestPhone) {
    throw http::ApiError::validation("联系电话最多32字");
  }
  return form;
}

std::string avatarFromBody(const nlohmann::json& body) {
  const auto it = body.is_object() ? body.find("data") : body.end();
  if (it == body.end() || !it->is_string()) throw http::ApiError::validation(kAvatarPictureMessage);
  const auto& data = it->get_ref<const std::string&>();
  // Built-in ids must be tested first, because readPictureDataUrl throws for them.
  if (builtInAvatar(data)) return data;
  return pictureDataUrl(squareAvatar(readPictureDataUrl(data)));
}

nlohmann::json profileJson(const users::User& user, std::string_view tenantName) {
  nlohmann::json profile = {
      {"displayName", user.displayName.empty() ? user.username : user.displayName},
      {"username", user.username},
      {"email", user.email},
      {"phone", user.phone},
      {"tenantName", tenantName},
  };
  // An empty avatar means none is set, and the key is then left out.
  if (!user.avatar.empty()) profile["avatar"] = user.avatar;
  return profile;
}

}  // namespace lx::profile
