// What a signed-in user changes of the own account: the profile fields, the avatar and the
// password hash. Passwords reset by an administrator are written here too.
#pragma once

#include <string_view>

#include "store/database.h"

namespace lx::store {

class ProfileStore {
 public:
  explicit ProfileStore(Connection& connection) : connection_(connection) {}

  void saveProfile(std::string_view userId, std::string_view displayName, std::string_view email,
                   std::string_view phone, std::string_view now);
  // Empty: no avatar; else "builtin:NN" or a data URL of a picture the service made.
  void saveAvatar(std::string_view userId, std::string_view avatar, std::string_view now);
  void savePasswordHash(std::string_view userId, std::string_view passwordHash,
                        std::string_view now);

 private:
  Connection& connection_;
};

}  // namespace lx::store
