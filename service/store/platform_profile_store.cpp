/*
 * Loads and saves the operator's profile as a single platform_profile row. Both methods fix the id
 * at 1, so they meet on the same row and saving again replaces it instead of adding another.
 */
#include "store/platform_profile_store.h"

namespace lx::store {

profile::PlatformProfile PlatformProfileStore::load() {
  auto statement = connection_.prepare(
      "SELECT name, phone, wechat, email, hours, icp, registration_open"
      " FROM platform_profile WHERE id = 1");
  profile::PlatformProfile profile;
  if (statement.next()) {
    // Columns are read by index, so these numbers follow the order of the SELECT list.
    const Row row = statement.row();
    profile.name = row.text(0);
    profile.phone = row.text(1);
    profile.wechat = row.text(2);
    profile.email = row.text(3);
    profile.hours = row.text(4);
    profile.icp = row.text(5);
    profile.registrationOpen = row.boolean(6);
  }
  return profile;
}

void PlatformProfileStore::save(const profile::PlatformProfile& profile) {
  // The upsert writes each profile field, so a caller changing one of them starts from load() to
  // keep the rest.
  connection_.execute(
      "INSERT INTO platform_profile (id, name, phone, wechat, email, hours, icp, registration_open)"
      " VALUES (1, ?, ?, ?, ?, ?, ?, ?)"
      " ON CONFLICT (id) DO UPDATE SET name = excluded.name, phone = excluded.phone,"
      " wechat = excluded.wechat, email = excluded.email, hours = excluded.hours,"
      " icp = excluded.icp, registration_open = excluded.registration_open",
      profile.name, profile.phone, profile.wechat, profile.email, profile.hours, profile.icp,
      profile.registrationOpen);
}

}  // namespace lx::store
