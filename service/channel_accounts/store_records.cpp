/*
 * Turns a store's record into the JSON the workbench gets, writes a request's fields onto the
 * record, and seals and opens its secrets. applyFields and credentialsOf refuse a bad value by
 * throwing; credentialsOf only collects what was sent, and StoreSecrets puts it into the record in
 * sealed form and reads it back. Nothing here saves a record: the functions change the one they
 * are given, and storing it is left to the caller. Sealing and opening must use the same context,
 * which is built from the record's id, so the id has to be set before any secret.
 */
#include "channel_accounts/store_records.h"

#include <algorithm>
#include <regex>

#include "channel_accounts/distribution.h"
#include "common/text.h"
#include "http/api_error.h"

namespace lx::channel_accounts {

namespace {

using nlohmann::json;

[[noreturn]] void refuse(const std::string& message) { throw http::ApiError::validation(message); }

// A field without text comes back empty, so sending it that way clears the stored value. The
// message is label and tooLong joined, as in "店铺名称最多 50 个字".
std::string checkedText(const http::JsonBody& body, std::string_view name, const std::string& label,
                        std::size_t most, const std::string& tooLong) {
  auto value = body.text(name).value_or("");
  if (characterCount(value) > most) refuse(label + tooLong);
  return value;
}

// The whole text has to match, so the patterns need no anchors.
bool matches(const std::string& text, const char* pattern) {
  return std::regex_match(text, std::regex(pattern));
}

// UTF-8 characters of a text.
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    // The lead byte gives the length: 0xE5 is below 0xF0, so three bytes are taken. Without the
    // cast a signed char would make bytes from 0x80 up negative, and they would count as one-byte
    // characters.
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // substr stops at the end of the text, so a character cut short there yields just the bytes
    // that are left.
    out.emplace_back(text.substr(i, length));
    i += length;
  }
  return out;
}

// Differs by kind of secret and by store, as in "channel-account-login:" followed by the id. If
// this format or a record's id changed, values sealed earlier would no longer match their context.
std::string sealContext(std::string_view what, const store::ChannelAccountRecord& record) {
  return "channel-account-" + std::string(what) + ":" + record.id;
}

}  // namespace

// An unknown platform is answered as disabled, with the channel code for its name. credentialBound
// looks at the password alone, and the distribution goes through readDistribution, so a store that
// never saved settings still answers with the defaults.
json storeJson(const store::ChannelAccountRecord& r,
               const std::optional<store::Platform>& platform) {
  return {{"id", r.id},
          {"channelCode", r.channelCode},
          {"channelName", platform ? platform->name : r.channelCode},
          {"channelEnabled", platform ? platform->enabled : false},
          {"iconUrl", platform ? platform->iconUrl : std::string()},
          {"enabled", r.enabled},
          {"accountType", r.accountType},
          {"storeName", r.storeName},
          {"notes", r.notes},
          {"externalUserId", r.externalUserId},
          {"connectionStatus", r.connectionStatus},
          {"loginError", r.loginError},
          {"loginAccountMasked", r.loginAccountMasked},
          {"credentialBound", !r.passwordSealed.empty()},
          {"sellerPhone", r.sellerPhone},
          {"contactQq", r.contactQq},
          {"contactWechat", r.contactWechat},
          {"subAccountId", r.subAccountId},
          {"distribution", toJson(readDistribution(r.distribution))},
          {"updatedAt", r.updatedAt}};
}

std::string storeLabel(const store::ChannelAccountRecord& record, const std::string& platformName) {
  if (!record.storeName.empty()) return record.storeName;
  if (!record.notes.empty()) return record.notes;
  return platformName;
}

// Fields are written one after another, and a refusal throws from the middle with earlier fields
// already changed in r, so a caller must then drop the record instead of saving it. A key that is
// absent leaves its field alone, apart from the account type and sub-account rules, which run on
// each call.
void applyFields(const http::JsonBody& body, store::ChannelAccountRecord& r) {
  if (body.has("accountType")) {
    const auto type = body.text("accountType").value_or("merchant");
    if (type != "merchant" && type != "personal") refuse("账号身份须为商家身份或个人身份");
    r.accountType = type;
  }
  // Has to follow the assignment above, so that "personal" sent for another platform is turned
  // back into "merchant", and precede the sub-account rule below, which reads the settled type.
  if (r.channelCode != "pangxie") r.accountType = "merchant";
  if (body.has("storeName"))
    r.storeName = checkedText(body, "storeName", "店铺名称", 50, "最多 50 个字");
  if (body.has("notes")) r.notes = checkedText(body, "notes", "备注", 1000, "最多 1000 个字");
  if (body.has("sellerPhone")) {
    r.sellerPhone = body.text("sellerPhone").value_or("");
    // An empty text skips the pattern, which lets a contact be removed.
    if (!r.sellerPhone.empty() && !matches(r.sellerPhone, "[0-9+-]{5,20}")) {
      refuse("联系手机号只能包含数字、加号或短横线，5 到 20 位");
    }
  }
  if (body.has("contactQq")) {
    r.contactQq = body.text("contactQq").value_or("");
    if (!r.contactQq.empty() && !matches(r.contactQq, "[1-9][0-9]{4,11}")) {
      refuse("联系 QQ须为 5 到 12 位数字");
    }
  }
  if (body.has("contactWechat")) {
    r.contactWechat = body.text("contactWechat").value_or("");
    if (!r.contactWechat.empty()) {
      if (!matches(r.contactWechat, "[A-Za-z0-9_-]+")) {
        refuse("联系微信只能包含字母、数字、下划线或短横线");
      }
      // Tested apart from the pattern to give its own message. size() counts bytes, which equals
      // characters here because the pattern has let only ASCII through.
      if (r.contactWechat.size() < 5 || r.contactWechat.size() > 30)
        refuse("联系微信须为 5 到 30 位");
    }
  }
  if (body.has("subAccountId")) {
    r.subAccountId = body.text("subAccountId").value_or("");
    // {0,64} accepts the empty text too, so clearing needs no case of its own.
    if (!matches(r.subAccountId, "[A-Za-z0-9_-]{0,64}")) {
      refuse("默认子账号只能包含字母、数字、下划线或短横线");
    }
  }
  // Comes after the sub-account was read, so one sent in the same request is dropped as well as
  // one saved before the store became personal.
  if (r.channelCode == "pangxie" && r.accountType == "personal") r.subAccountId.clear();
  // The stored settings are the base, so a request with only some keys keeps the others; the
  // result is stored whole.
  if (const auto* distribution = body.member("distribution")) {
    r.distribution =
        toJson(distributionFrom(*distribution, readDistribution(r.distribution))).dump();
  }
}

// Counts characters, not bytes, so a Chinese name is never cut inside a character. Three
// characters give only "****", 12 show three at each end, and 16 or more show three and four. Both
// ends are at most n / 4, so they cannot overlap and n - tail cannot wrap.
std::string maskedAccount(std::string_view account) {
  const auto chars = characters(account);
  const auto n = chars.size();
  if (n == 0) return {};
  // At most a quarter shown at each end, and never how long it is.
  const std::size_t head = std::min<std::size_t>(3, n / 4);
  const std::size_t tail = std::min<std::size_t>(4, n / 4);
  std::string out;
  for (std::size_t i = 0; i < head; ++i) out += chars[i];
  out += "****";
  for (std::size_t i = n - tail; i < n; ++i) out += chars[i];
  return out;
}

// An empty account or password is left without a value, so the caller sees it as not sent rather
// than as an empty secret to save.
Credentials credentialsOf(const http::JsonBody& body, std::size_t longestPassword) {
  Credentials credentials;
  if (auto account = body.text("loginAccount"); account && !account->empty()) {
    if (characterCount(*account) > 100) refuse("登录账号最多 100 个字符");
    credentials.loginAccount = std::move(account);
  }
  if (auto password = body.rawText("password"); password && !password->empty()) {
    if (characterCount(*password) > longestPassword) {
      refuse("登录密码最多 " + std::to_string(longestPassword) + " 个字符");
    }
    credentials.password = std::move(password);
  }
  return credentials;
}

// The mask is made while the plain account is at hand, because storeJson answers the mask without
// opening the sealed value; the two fields must change together.
void StoreSecrets::setLoginAccount(store::ChannelAccountRecord& record,
                                   const std::string& account) const {
  record.loginAccountSealed = box_.seal(account, sealContext("login", record));
  record.loginAccountMasked = maskedAccount(account);
}

void StoreSecrets::setPassword(store::ChannelAccountRecord& record,
                               const std::string& password) const {
  record.passwordSealed = box_.seal(password, sealContext("password", record));
}

// An array of [name, value] pairs, not an object, keeps the order of the headers and any repeated
// name.
std::string sealSession(const crypto::SecretBox& box, const platform_gateway::StoreSession& session,
                        std::string_view context) {
  json headers = json::array();
  for (const auto& [name, value] : session.headers) headers.push_back({name, value});
  return box.seal(headers.dump(), context);
}

std::optional<platform_gateway::StoreSession> openSession(const crypto::SecretBox& box,
                                                          std::string_view sealed,
                                                          std::string_view context) {
  if (sealed.empty()) return std::nullopt;
  const auto opened = box.open(sealed, context);
  if (!opened) return std::nullopt;
  // Told not to throw: broken text gives a discarded value, which is no array and so ends as no
  // session.
  const auto headers = json::parse(*opened, nullptr, false);
  if (!headers.is_array()) return std::nullopt;
  platform_gateway::StoreSession session;
  for (const auto& pair : headers) {
    if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string()) {
      session.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  return session;
}

void StoreSecrets::setSession(store::ChannelAccountRecord& record,
                              const platform_gateway::StoreSession& session) const {
  record.sessionSealed = sealSession(box_, session, sealContext("session", record));
}

std::optional<std::string> StoreSecrets::loginAccount(
    const store::ChannelAccountRecord& record) const {
  // No value means either nothing saved or a sealed text that does not open; signInWithCredentials
  // treats both as having no credentials.
  if (record.loginAccountSealed.empty()) return std::nullopt;
  return box_.open(record.loginAccountSealed, sealContext("login", record));
}

std::optional<std::string> StoreSecrets::password(const store::ChannelAccountRecord& record) const {
  if (record.passwordSealed.empty()) return std::nullopt;
  return box_.open(record.passwordSealed, sealContext("password", record));
}

std::optional<platform_gateway::StoreSession> StoreSecrets::session(
    const store::ChannelAccountRecord& record) const {
  return openSession(box_, record.sessionSealed, sealContext("session", record));
}

std::optional<store::Platform> platformOf(store::Connection& connection, std::string_view code) {
  for (auto& platform : store::listPlatforms(connection)) {
    if (platform.code == code) return platform;
  }
  return std::nullopt;
}

}  // namespace lx::channel_accounts
