/*
 * Serves the reading and saving of one setting for each tenant. Both handlers first establish the
 * tenant and the permission, and only then open a database connection. The tenant id comes from
 * the request's access context and not from the body, so a body cannot name another tenant. Both
 * answer in the same JSON shape.
 */
#include "company/account_settings_routes.h"

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "store/account_settings_store.h"

namespace lx::company {

namespace {

constexpr std::int64_t kMinDays = 1;
constexpr std::int64_t kMaxDays = 365;

http::Reply answer(std::int64_t days) {
  return http::Reply::json({{"saleWaitReminderDays", days}});
}

http::Reply readSettings(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "account.view");
  auto connection = services.database.connect();
  return answer(store::saleWaitReminderDays(*connection, access.tenant->id));
}

// A whole number of days from 1 to 365; anything else (text, fractions, null) is refused.
std::int64_t readDays(const nlohmann::json& body) {
  const auto invalid = [] {
    return http::ApiError::validation("出售等待提醒天数须为 1 到 365 之间的整数");
  };
  // Without this check, at() below would throw the JSON library's own exception instead of a
  // validation error.
  if (!body.is_object() || !body.contains("saleWaitReminderDays")) throw invalid();
  const auto& value = body.at("saleWaitReminderDays");
  // A number written as 7.0 is held as floating point and refused as well.
  if (!value.is_number_integer()) throw invalid();
  const auto days = value.get<std::int64_t>();
  // An unsigned number too large for 64 signed bits turns negative in the conversion above, so the
  // lower bound refuses it.
  if (days < kMinDays || days > kMaxDays) throw invalid();
  return days;
}

http::Reply saveSettings(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  // Saving asks for a different permission from reading, which needs account.view.
  auth::require(request, "company.manage");
  // The body is checked before connecting, so a bad request costs no database work.
  const auto days = readDays(request.json());
  auto connection = services.database.connect();
  store::saveSaleWaitReminderDays(*connection, access.tenant->id, days,
                                  formatUtc(services.clock()));
  // Answers with the value just saved, without reading it back.
  return answer(days);
}

}  // namespace

void registerAccountSettingsRoutes(http::Router& router, Services& services) {
  router.get("/api/v1/company/account-settings", withServices(services, readSettings));
  router.put("/api/v1/company/account-settings", withServices(services, saveSettings));
}

}  // namespace lx::company
