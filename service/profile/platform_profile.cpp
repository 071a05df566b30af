/*
 * Turns the platform profile into JSON, replacing an empty name with the struct's default; the
 * other texts are sent even when empty.
 */
#include "profile/platform_profile.h"

namespace lx::profile {

nlohmann::json toJson(const PlatformProfile& profile) {
  return {
      {"name", profile.name.empty() ? PlatformProfile{}.name : profile.name},
      {"phone", profile.phone},
      {"wechat", profile.wechat},
      {"email", profile.email},
      {"hours", profile.hours},
      {"icp", profile.icp},
      {"registrationOpen", profile.registrationOpen},
  };
}

}  // namespace lx::profile
