// The assembled service: settings, data directory, store (migrated), the sealing key, the first
// administrator (and demo data), the sign-in middleware, routes of every resource module, the
// web edition and the HTTP server.
#pragma once

#include <memory>

#include "app/services.h"
#include "auth/passwords.h"
#include "auth/sessions.h"
#include "common/clock.h"
#include "common/log.h"
#include "http/router.h"
#include "http/server.h"
#include "jobs/job_host.h"
#include "jwe/opener.h"
#include "jwe/replay_guard.h"
#include "jwe/rsa_key.h"
#include "settings/settings.h"
#include "store/database.h"
#include "web/static_site.h"

namespace lx {

class Application {
 public:
  // Prepares the data directory, opens and migrates the store, loads (or makes) the sealing key,
  // creates the first administrator on an empty store and registers every route. Throws on a
  // store, key, TLS or directory failure.
  // `movableClock` (a service started with --test-clock) is the clock behind `clock`, which
  // tests move over HTTP.
  Application(Settings settings, Log& log, Clock clock = systemClock(),
              ManualClock* movableClock = nullptr);
  ~Application();

  // Binds the configured address; returns the port (useful with port 0).
  int bind();
  // Runs the background jobs and serves until stop(); returns once the requests in progress
  // and the job run in progress have finished.
  void run();
  void stop();

  http::Router& router() { return router_; }
  store::Database& database() { return *database_; }
  Services& services() { return services_; }
  jobs::JobHost& jobs() { return jobs_; }

 private:
  void prepareAccounts();

  Settings settings_;
  Log& log_;
  Clock clock_;
  std::unique_ptr<store::Database> database_;
  jwe::RsaKey sealingKey_;
  jwe::StoreReplayGuard replayGuard_;
  jwe::Opener sealedBodies_;
  crypto::SecretBox secrets_;
  auth::PasswordHasher passwords_;
  auth::SessionManager sessions_;
  auth::SignInThrottle signInThrottle_;
  platform_tasks::TaskRunners taskRunners_;
  platform_gateway::PlatformGateway gateway_;
  Services services_;
  http::Router router_;
  web::StaticSite site_;
  jobs::JobHost jobs_;
  std::unique_ptr<http::HttpServer> server_;
};

// Every resource module's routes and background jobs (generated from the folders' lists).
void registerRoutes(http::Router& router, Services& services);
void registerJobs(jobs::JobHost& host, Services& services);

}  // namespace lx
