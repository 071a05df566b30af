/*
 * Serves the signed-in user's profile, avatar and sign-in devices. The profile and avatar handlers
 * first require a workspace, check the body if there is one, then open a connection, write, and
 * answer through one shared helper that reads the user again. The device list needs just a session
 * and is built from the user's active sessions. The handlers keep a reference to the services,
 * which must therefore outlive the router.
 */
#include "profile/own_profile_routes.h"

#include "auth/request_context.h"
#include "auth/sessions.h"
#include "auth/user_agent.h"
#include "common/digest.h"
#include "common/utc_time.h"
#include "profile/avatar_picture.h"
#include "profile/own_profile.h"
#include "store/profile_store.h"
#include "store/session_store.h"
#include "store/user_store.h"

namespace lx::profile {

namespace {

// A device counts as online while its session was used within this time.
constexpr auto kOnlineWindow = std::chrono::minutes(10);

// The profile as stored now, with the current workspace's tenant.
http::Reply currentProfile(store::Connection& connection, const auth::Access& access) {
  // Reading the user afresh lets the reply after a save show what was stored, as access.user was
  // loaded before the write. A user who no longer exists gets the unauthenticated error.
  const auto user = store::UserStore(connection).findById(access.user.id);
  if (!user) throw http::ApiError::unauthenticated();
  return http::Reply::json(profileJson(*user, access.tenant ? access.tenant->name : ""));
}

// An id for a session that tells nothing about its token.
std::string deviceId(const auth::Session& session) {
  // The same token hash gives the same id on each call, so a client can match devices between two
  // lists. 24 hex digits keep 96 bits of the digest.
  return sha256Hex("sign-in device:" + session.tokenHash).substr(0, 24);
}

// The current device is online whatever its last use says. Another one seen exactly 10 minutes ago
// still counts as online, and one whose time cannot be parsed counts as offline.
nlohmann::json deviceJson(const auth::Session& session, bool current, TimePoint now) {
  const auto agent = auth::summarizeUserAgent(session.userAgent);
  const auto lastSeen = parseUtc(session.lastSeenAt);
  return {
      {"id", deviceId(session)},
      {"client", session.client},
      {"browser", agent.browser},
      {"os", agent.os},
      {"ip", session.address},
      {"loginAt", session.createdAt},
      {"lastActiveAt", session.lastSeenAt},
      {"online", current || (lastSeen && now - *lastSeen <= kOnlineWindow)},
      {"current", current},
  };
}

}  // namespace

void registerOwnProfileRoutes(http::Router& router, Services& services) {
  router.get("/api/v1/auth/profile", [&services](http::Request& request) {
    const auto& access = auth::requireWorkspace(request);
    auto connection = services.database.connect();
    return currentProfile(*connection, access);
  });

  router.put("/api/v1/auth/profile", [&services](http::Request& request) {
    const auto& access = auth::requireWorkspace(request);
    const ProfileForm form = readProfileForm(request.json());
    auto connection = services.database.connect();
    store::ProfileStore(*connection)
        .saveProfile(access.user.id, form.displayName, form.email, form.phone,
                     formatUtc(services.clock()));
    return currentProfile(*connection, access);
  });

  // Base64 writes 4 characters for each 3 bytes, rounded up: 2097152 bytes make 699051 groups, or
  // 2796204 characters, and 4096 more leave room for the JSON around them.
  http::RouteOptions picture;
  // A 2 MiB picture in Base64 inside a small JSON object.
  picture.maxBody = (kLargestAvatarBytes + 2) / 3 * 4 + 4096;
  router.put(
      "/api/v1/auth/avatar",
      [&services](http::Request& request) {
        const auto& access = auth::requireWorkspace(request);
        // Decoding and scaling finish before a connection is opened, so slow picture work does not
        // hold one.
        const std::string avatar = avatarFromBody(request.json());
        auto connection = services.database.connect();
        store::ProfileStore(*connection)
            .saveAvatar(access.user.id, avatar, formatUtc(services.clock()));
        return currentProfile(*connection, access);
      },
      picture);

  router.del("/api/v1/auth/avatar", [&services](http::Request& request) {
    const auto& access = auth::requireWorkspace(request);
    auto connection = services.database.connect();
    // Storing an empty avatar removes it: profileJson then leaves the key out.
    store::ProfileStore(*connection).saveAvatar(access.user.id, "", formatUtc(services.clock()));
    return currentProfile(*connection, access);
  });

  router.get("/api/v1/auth/devices", [&services](http::Request& request) {
    const auto signedIn = auth::requireSession(request);
    // One reading of the clock serves both the active-session query and the online window, so the
    // two cannot disagree.
    const TimePoint now = services.clock();
    auto connection = services.database.connect();
    const auto sessions =
        store::SessionStore(*connection).activeOf(signedIn.user.id, formatUtc(now));
    nlohmann::json items = nlohmann::json::array();
    // This device first, then the others by their latest sign-in.
    for (const auto& session : sessions) {
      if (session.tokenHash == signedIn.session.tokenHash) {
        items.push_back(deviceJson(session, true, now));
      }
    }
    // The second pass keeps the store's order for the other devices.
    for (const auto& session : sessions) {
      if (session.tokenHash != signedIn.session.tokenHash) {
        items.push_back(deviceJson(session, false, now));
      }
    }
    return http::Reply::json({{"items", std::move(items)}});
  });
}

}  // namespace lx::profile
