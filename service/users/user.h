// A login account. Sign-in is by user name alone, so names are unique across the whole service
// (platform users and every tenant's employees) and compared case-sensitively.
#pragma once

#include <string>

namespace lx::users {

struct User {
  std::string id;
  std::string username;
  std::string passwordHash;  // argon2id, in libsodium's string form
  std::string displayName;
  std::string avatar;  // empty, "builtin:NN" or a picture address
  std::string email;
  std::string phone;
  bool enabled = true;
  bool mustChangeCredentials = false;  // initial credentials that must be replaced first
  bool isSuperAdmin = false;           // the operator's super administrator
  std::string createdAt;
  std::string updatedAt;
};

}  // namespace lx::users
