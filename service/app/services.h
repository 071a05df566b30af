// What resource modules get when they register their routes: the shared parts of the service.
#pragma once

#include "common/log.h"
#include "settings/settings.h"
#include "store/database.h"

namespace lx {

struct Services {
  const Settings& settings;
  store::Database& database;
  Log& log;
};

}  // namespace lx
