// What resource modules get when they register their routes: the shared parts of the service.
#pragma once

#include "auth/passwords.h"
#include "auth/sessions.h"
#include "auth/sign_in_throttle.h"
#include "common/clock.h"
#include "common/log.h"
#include "crypto/secret_box.h"
#include "jwe/opener.h"
#include "jwe/rsa_key.h"
#include "platform_gateway/platform_gateway.h"
#include "platform_tasks/task_engine.h"
#include "settings/settings.h"
#include "store/database.h"

namespace lx {

struct Services {
  const Settings& settings;
  store::Database& database;
  Log& log;
  Clock clock;
  const auth::PasswordHasher& passwords;
  const auth::SessionManager& sessions;
  const jwe::RsaKey& sealingKey;
  // Opens the bodies of sealed calls (routes that accept only application/jose).
  const jwe::Opener& sealedBodies;
  // Seals and opens the secrets kept at rest (game passwords).
  const crypto::SecretBox& secrets;
  // Counts failed sign-ins per name and address.
  auth::SignInThrottle& signInThrottle;
  // What platform tasks need from the folders that own stores, the login machine and the work
  // of each task type; those folders fill it when they register.
  platform_tasks::TaskRunners& taskRunners;
  // The trading platforms' dialects at their configured addresses.
  const platform_gateway::PlatformGateway& gateway;
};

}  // namespace lx
