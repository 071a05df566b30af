#include "store/profile_store.h"

namespace lx::store {

void ProfileStore::saveProfile(std::string_view userId, std::string_view displayName,
                               std::string_view email, std::string_view phone,
                               std::string_view now) {
  connection_.execute(
      "UPDATE users SET display_name = ?, email = ?, phone = ?, updated_at = ? WHERE id = ?",
      displayName, email, phone, now, userId);
}

void ProfileStore::saveAvatar(std::string_view userId, std::string_view avatar,
                              std::string_view now) {
  connection_.execute("UPDATE users SET avatar = ?, updated_at = ? WHERE id = ?", avatar, now,
                      userId);
}

void ProfileStore::savePasswordHash(std::string_view userId, std::string_view passwordHash,
                                    std::string_view now) {
  connection_.execute("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?",
                      passwordHash, now, userId);
}

}  // namespace lx::store
