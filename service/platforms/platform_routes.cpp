#include "platforms/platform_routes.h"

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "http/list_query.h"
#include "store/platform_store.h"

namespace lx::platforms {

namespace {

using nlohmann::json;

std::string webUrlOf(const Settings& settings, const store::Platform& platform) {
  if (!platform.loginUrl.empty()) return platform.loginUrl;
  const auto base = settings.platformUrls.find(platform.code);
  return base == settings.platformUrls.end() ? std::string() : base->second + "/login";
}

// {items: [{id, code, name, iconUrl, enabled, webUrl}], total}; the code is the platform's id
// everywhere in the tenant's data. `webUrl` is where a seller signs in on the platform's web site
// (the platform's own setting, else the sign-in page under the configured address).
http::Reply listPlatforms(http::Request& request, Services& services) {
  // The platform workspace reads the list too (its logs and settings name platforms).
  const auto& access = auth::requireWorkspace(request);
  if (access.tenant) auth::require(request, "platforms.view");
  auto connection = services.database.connect();
  json items = json::array();
  for (const auto& platform : store::listPlatforms(*connection)) {
    items.push_back({{"id", platform.code},
                     {"code", platform.code},
                     {"name", platform.name},
                     {"iconUrl", platform.iconUrl},
                     {"enabled", platform.enabled},
                     {"webUrl", webUrlOf(services.settings, platform)}});
  }
  const auto total = static_cast<std::int64_t>(items.size());
  return http::Reply::json(http::listAnswer(std::move(items), total));
}

}  // namespace

void registerPlatformRoutes(http::Router& router, Services& services) {
  router.get("/api/v1/platforms", withServices(services, listPlatforms));
}

}  // namespace lx::platforms
