/*
 * Assembles the service and drives it from start to stop. The constructor opens and migrates the
 * store, loads the keys, prepares the accounts, registers routes and jobs, and only then builds
 * the server; bind() takes the port and run() serves on the calling thread until stop(). Routes
 * and jobs share one Services, whose references point at members of Application, so nothing that
 * holds it may outlive the object.
 */
#include "app/application.h"

#include <algorithm>
#include <iostream>
#include <thread>

#include "app/busy_store.h"
#include "auth/auth_middleware.h"
#include "auth/operator_audit.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "demo/demo_data.h"
#include "demo/demo_stores.h"
#include "jobs/test_clock_routes.h"
#include "store/data_dir.h"
#include "store/migrations.h"
#include "store/postgres_database.h"
#include "store/sqlite_database.h"
#include "tenants/tenant_setup.h"
#include "users/first_administrator.h"

namespace lx {

namespace {

// Picks the store from the settings and returns it already migrated, so members initialised later
// can rely on the current schema. The connection count follows the threads within 1 to 16: 0
// threads give 1 connection, 64 give 16.
std::unique_ptr<store::Database> openStore(const Settings& settings, Log& log, const Clock& clock) {
  // Comes first because the default database file and both default key files lie in this
  // directory.
  store::preparePrivateDirectory(settings.dataDir);
  // One connection per worker at most, and few: writes run one at a time anyway.
  const std::size_t connections = std::clamp<std::size_t>(settings.threads, 1, 16);
  std::unique_ptr<store::Database> database;
  if (store::PostgresDatabase::isUrl(settings.database)) {
    database = std::make_unique<store::PostgresDatabase>(settings.database, connections);
    // A PostgreSQL URL can carry a password, so the log gets the display form and not the raw
    // setting.
    log.info("store: " + store::PostgresDatabase::displayUrl(settings.database));
  } else {
    // An empty setting means service.db in the data directory. Any other loses its first seven
    // characters and the rest is the path, so the setting must be at least that long: substr
    // throws on a shorter one.
    const auto file = settings.database.empty()
                          ? settings.dataDir / "service.db"
                          : std::filesystem::path(settings.database.substr(7));
    database = std::make_unique<store::SqliteDatabase>(file, connections);
  }
  auto connection = database->connect();
  const int applied = store::migrate(*connection, store::serviceMigrations(), clock());
  if (applied > 0) log.info("store: applied " + std::to_string(applied) + " schema migration(s)");
  return database;
}

// hardware_concurrency() may return 0 when the count is unknown, and the lower bound of 1 still
// leaves a slow thread then; 8 cores give 4.
http::ServerOptions serverOptions(const Settings& settings) {
  http::ServerOptions options;
  options.maxBody = settings.maxBody;
  options.threads = settings.threads;
  // Password hashing on half the cores at most: the rest stays free for every other call.
  options.slowThreads = std::max(1u, std::thread::hardware_concurrency() / 2);
  options.tlsCert = settings.tlsCert;
  options.tlsKey = settings.tlsKey;
  return options;
}

// A one-time secret for the person starting the service: straight to standard error, never
// into the log.
void announce(const std::string& text) {
  std::cerr << "\n================================================================\n"
            << text << "\n================================================================\n"
            << std::flush;
}

}  // namespace

// Members are initialised in the order the header declares them, not the order written here.
// settings_ and database_ must stay ahead of what reads them, and services_ after the members it
// refers to; destruction runs in reverse, so the database outlives its users.
Application::Application(Settings settings, Log& log, Clock clock, ManualClock* movableClock)
    : settings_(std::move(settings)),
      log_(log),
      clock_(std::move(clock)),
      database_(openStore(settings_, log_, clock_)),
      sealingKey_(jwe::RsaKey::loadOrCreate(settings_.sealingKeyFile.empty()
                                                ? settings_.dataDir / jwe::RsaKey::kFileName
                                                : settings_.sealingKeyFile)),
      replayGuard_(*database_),
      sealedBodies_(sealingKey_, replayGuard_, clock_),
      secrets_(crypto::SecretBox::loadOrCreate(
          settings_.secretKeyFile.empty() ? settings_.dataDir / crypto::SecretBox::kDefaultFileName
                                          : settings_.secretKeyFile)),
      passwords_(settings_.testPasswordHashing ? auth::PasswordCost::testsOnly()
                                               : auth::PasswordCost::interactive()),
      sessions_(std::chrono::hours(24) * settings_.sessionDays, settings_.tls(), clock_, secrets_),
      gateway_(platform_gateway::GatewayOptions{settings_.platformUrls}),
      services_{settings_,   *database_,    log_,     clock_,          passwords_,   sessions_,
                sealingKey_, sealedBodies_, secrets_, signInThrottle_, taskRunners_, gateway_},
      site_(settings_.webDir),
      // Each process holds leases under a name of its own.
      jobs_(*database_, log_, clock_, "service-" + newId()) {
  // Runs before any server exists, so nobody can sign in until the accounts are ready.
  prepareAccounts();
  auth::installAuthMiddleware(router_, services_);
  registerRoutes(router_, services_);
  registerJobs(jobs_, services_);
  // Without a movable clock the route that shifts the time is not registered at all.
  if (movableClock != nullptr) {
    jobs::registerTestClockRoutes(router_, *movableClock, jobs_);
    log_.info("test clock: the service's time moves only by POST /api/v1/test/clock");
  }
  auth::auditOperatorsInTenants(router_, services_);
  answerBusyStore(router_);
  web::registerWebRoutes(router_, site_);
  // Built after all the registrations above, so the server is given a complete router.
  server_ = std::make_unique<http::HttpServer>(router_, log_, serverOptions(settings_));
}

Application::~Application() = default;

void Application::prepareAccounts() {
  // Read once, so the tenant defaults, the administrator and the demo data get the same time.
  const std::string now = formatUtc(clock_());
  {
    // The block commits and gives up its connection before the calls below, which take the
    // database itself and not this connection.
    auto connection = database_->connect();
    store::Transaction transaction(*connection);
    tenants::ensureTenantDefaults(*connection, now);
    transaction.commit();
  }
  // An empty result means no administrator was created and nothing is logged. The log gets only
  // the name; a generated password goes to standard error through announce().
  if (const auto admin = users::ensureFirstAdministrator(
          *database_, passwords_, settings_.adminUsername, settings_.adminPassword, now)) {
    log_.info("created the super administrator \"" + admin->username +
              "\"; its initial credentials must be changed at the first sign-in");
    if (admin->generatedPassword) {
      announce("Super administrator: " + admin->username +
               "\nInitial password: " + *admin->generatedPassword +
               "\n(shown only this once; it must be changed at the first sign-in)");
    }
  }
  if (!settings_.demo) return;
  const auto demo =
      demo::ensureDemoData(*database_, passwords_, secrets_, settings_.demoPassword, now);
  // No outcome here stops the start: a name already in use is logged as an error and the service
  // goes on without demo data.
  switch (demo.state) {
    case demo::DemoOutcome::State::AlreadyThere:
      break;
    case demo::DemoOutcome::State::NameInUse:
      log_.error("demo data not created: one of the demo user names is already in use");
      break;
    case demo::DemoOutcome::State::Created: {
      // Agents and stores are added only in the run that created the demo tenant; a later start
      // ends in AlreadyThere and skips them.
      demo::signUpDemoAgents(*database_, demo, settings_.dataDir, clock_());
      demo::addDemoStores(*database_, demo.tenantId, secrets_, settings_.demoSellers, now);
      std::string names;
      for (const auto& name : demo.usernames) names += (names.empty() ? "" : ", ") + name;
      log_.info(std::string("created the demo tenant ") + demo::kTenantName + " with " + names);
      if (demo.generatedPassword) {
        announce("Demo users: " + names + "\nPassword of each: " + *demo.generatedPassword +
                 "\n(shown only this once; each must replace it at the first sign-in)");
      }
      break;
    }
  }
}

// With port 0 the system picks a free port, so the log line uses a copy of the address holding the
// port really bound. settings_ keeps the configured value.
int Application::bind() {
  const int port = server_->bind(settings_.listen.host, settings_.listen.port);
  ListenAddress bound = settings_.listen;
  bound.port = static_cast<std::uint16_t>(port);
  log_.info(std::string("listening on ") + (settings_.tls() ? "https://" : "http://") +
            bound.text() + " with " + std::to_string(settings_.threads) + " worker threads");
  if (site_.available()) {
    log_.info("web edition served from " + site_.root().string());
  } else {
    log_.info("no built interface in " + site_.root().string() +
              ": the web edition is unavailable, the API works");
  }
  return port;
}

// server_->run() blocks, so the last line is reached only once the server has ended.
void Application::run() {
  jobs_.start();
  server_->run();
  jobs_.stop();
}

// Ending the server lets run() go on to its own jobs_.stop(), so that call can happen twice in one
// shutdown and must bear repetition.
void Application::stop() {
  jobs_.stop();
  server_->stop();
}

}  // namespace lx
