/*
 * Serves the operator's settings over HTTP: a GET and a PUT for each entry of numberSettings(),
 * and a pair for the customer-service callback. Every handler checks permission before it touches
 * the database, and the PUT handlers validate the body before opening a transaction. Number
 * settings share two handler factories driven by the field table, so they need no code of their
 * own. A PUT answers with the values it has just stored, in the same shape as the GET.
 */
#include "platform_settings/platform_settings_routes.h"

#include <nlohmann/json.hpp>

#include <string>

#include "app/route_binding.h"
#include "auth/permissions.h"
#include "auth/request_context.h"
#include "common/ids.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "platform_settings/platform_settings.h"
#include "store/platform_settings_store.h"

namespace lx::platform_settings {

namespace {

using nlohmann::json;

constexpr std::size_t kMostUrlCharacters = 500;

// The handlers ignore any result of these checks, so a refusal has to leave as an exception.
void readable(http::Request& request) {
  auth::requirePlatform(request);
  auth::require(request, "platform.settings.view");
}

void changeable(http::Request& request) {
  auth::requirePlatform(request);
  auth::require(request, "platform.settings.manage");
}

// `values` must hold one number per field in field order, as readNumbers and numbersOf return
// them.
json numbersJson(const NumberSetting& setting, const std::vector<std::int64_t>& values) {
  json answer = json::object();
  for (std::size_t index = 0; index < setting.fields.size(); ++index)
    answer[std::string(setting.fields[index].name)] = values[index];
  return answer;
}

std::string unitText(const NumberField& field) {
  // "最少 1 条", "最多 300 秒": the unit follows the number after a space.
  return " " + std::string(field.unit);
}

// Every field present and a whole number within its range.
std::vector<std::int64_t> numbersOf(const json& body, const NumberSetting& setting) {
  if (!body.is_object()) throw http::ApiError::badRequest();
  std::vector<std::int64_t> values;
  for (const auto& field : setting.fields) {
    const auto found = body.find(field.name);
    // Null is treated like a missing field, so a PUT cannot leave a field out to keep its old
    // value.
    if (found == body.end() || found->is_null()) {
      throw http::ApiError::validation("请输入" + std::string(field.label));
    }
    // Goes by the JSON type: 5 passes, while 5.0 and "5" do not.
    if (!found->is_number_integer()) throw http::ApiError::validation("请输入整数");
    // An unsigned number beyond the signed range is simply too large.
    const bool huge = found->is_number_unsigned() &&
                      found->get<std::uint64_t>() > static_cast<std::uint64_t>(field.max);
    // Converted directly, 18446744073709551615 would turn into -1 and be reported as too small.
    // Using one above the maximum, 301 for a limit of 300, leads to the "最多" message instead.
    const std::int64_t value = huge ? field.max + 1 : found->get<std::int64_t>();
    if (value < field.min) {
      throw http::ApiError::validation("最少 " + std::to_string(field.min) + unitText(field));
    }
    if (value > field.max) {
      throw http::ApiError::validation("最多 " + std::to_string(field.max) + unitText(field));
    }
    values.push_back(value);
  }
  return values;
}

// The handler outlives this call and keeps both references, so `setting` must be an entry of the
// static list and not a local copy.
http::Handler readNumbersRoute(Services& services, const NumberSetting& setting) {
  return [&services, &setting](http::Request& request) {
    readable(request);
    auto connection = services.database.connect();
    return http::Reply::json(numbersJson(setting, readNumbers(*connection, setting)));
  };
}

http::Handler writeNumbersRoute(Services& services, const NumberSetting& setting) {
  return [&services, &setting](http::Request& request) {
    changeable(request);
    const auto values = numbersOf(request.json(), setting);
    auto connection = services.database.connect();
    store::Transaction transaction(*connection);
    // Replaces the whole stored object; nothing is lost because numbersOf has demanded every
    // field, and unknown names in the body are not stored.
    store::PlatformSettingsStore(*connection)
        .set(setting.key, numbersJson(setting, values), formatUtc(services.clock()));
    transaction.commit();
    return http::Reply::json(numbersJson(setting, values));
  };
}

// The secret only for those who may change the callback: it signs what the service pushes.
json callbackJson(http::Request& request, const CustomerServiceCallback& callback) {
  // Viewers still get the address, with an empty string in place of the secret.
  const bool manager =
      auth::can(auth::requirePlatform(request).subject, "platform.settings.manage");
  return {{"url", callback.url}, {"secret", manager ? callback.secret : ""}};
}

http::Reply readCallbackRoute(http::Request& request, Services& services) {
  readable(request);
  auto connection = services.database.connect();
  return http::Reply::json(callbackJson(request, readCallback(*connection, services.secrets)));
}

// Returns the trimmed address, or "" for a missing, null or blank one, which turns pushing off.
std::string callbackUrl(const json& body) {
  const auto found = body.find("url");
  if (found == body.end() || found->is_null()) return "";
  if (!found->is_string()) throw http::ApiError::validation("须为 http 或 https 开头的完整网址");
  std::string url = trimmed(found->get<std::string>());
  // Counted after trimming and in characters, not bytes. The message repeats the limit as text, so
  // it must change with the constant.
  if (characterCount(url) > kMostUrlCharacters) throw http::ApiError::validation("最多500字");
  if (url.empty()) return url;
  const std::size_t rest = url.rfind("https://", 0) == 0 ? 8 : url.rfind("http://", 0) == 0 ? 7 : 0;
  bool blank = false;
  // The ends are already trimmed, so this finds blanks inside the address.
  for (const char c : url) blank = blank || c == ' ' || c == '\t' || c == '\r' || c == '\n';
  if (rest == 0 || url.size() == rest || blank) {
    throw http::ApiError::validation("须为 http 或 https 开头的完整网址");
  }
  return url;
}

http::Reply writeCallbackRoute(http::Request& request, Services& services) {
  changeable(request);
  const json& body = request.json();
  if (!body.is_object()) throw http::ApiError::badRequest();
  const auto regenerate = body.find("regenerateSecret");
  // Absent, null and false all mean keeping the secret; any other type is refused rather than
  // ignored.
  if (regenerate != body.end() && !regenerate->is_boolean() && !regenerate->is_null()) {
    throw http::ApiError::validation("请求格式不正确");
  }
  CustomerServiceCallback next;
  next.url = callbackUrl(body);
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  // Read inside the writing transaction, because writeCallback stores both fields and the current
  // secret has to be carried over. A stored secret that no longer opens reads as empty here and is
  // replaced by a new one.
  const auto current = readCallback(*connection, services.secrets);
  const bool renew =
      regenerate != body.end() && regenerate->is_boolean() && regenerate->get<bool>();
  // A secret exists from the first save on; asking replaces it.
  next.secret = current.secret.empty() || renew ? randomHex(32) : current.secret;
  writeCallback(*connection, services.secrets, next, formatUtc(services.clock()));
  transaction.commit();
  // The caller has passed the manage check, so the answer shows the secret, including one
  // generated just now.
  return http::Reply::json(callbackJson(request, next));
}

}  // namespace

void registerPlatformSettingsRoutes(http::Router& router, Services& services) {
  // Taken by reference on purpose: the handlers keep the address of `setting`, and a loop copy
  // would be gone by the time of the first request.
  for (const auto& setting : numberSettings()) {
    const std::string path = "/api/v1/saas/" + std::string(setting.path);
    router.get(path, readNumbersRoute(services, setting));
    router.put(path, writeNumbersRoute(services, setting));
  }
  router.get("/api/v1/saas/cs-callback", withServices(services, readCallbackRoute));
  router.put("/api/v1/saas/cs-callback", withServices(services, writeCallbackRoute));
}

}  // namespace lx::platform_settings
