#include "app/application.h"

#include <algorithm>

#include "store/data_dir.h"
#include "store/migrations.h"
#include "store/sqlite_database.h"

namespace lx {

namespace {

std::unique_ptr<store::Database> openStore(const Settings& settings, Log& log) {
  store::preparePrivateDirectory(settings.dataDir);
  // One connection per worker at most, and few: SQLite writes one at a time anyway.
  const std::size_t connections = std::clamp<std::size_t>(settings.threads, 1, 16);
  auto database =
      std::make_unique<store::SqliteDatabase>(settings.dataDir / "service.db", connections);
  auto connection = database->connect();
  const int applied = store::migrate(*connection, store::serviceMigrations());
  if (applied > 0) log.info("store: applied " + std::to_string(applied) + " schema migration(s)");
  return database;
}

http::ServerOptions serverOptions(const Settings& settings) {
  http::ServerOptions options;
  options.maxBody = settings.maxBody;
  options.threads = settings.threads;
  options.tlsCert = settings.tlsCert;
  options.tlsKey = settings.tlsKey;
  return options;
}

}  // namespace

Application::Application(Settings settings, Log& log)
    : settings_(std::move(settings)),
      log_(log),
      database_(openStore(settings_, log_)),
      services_{settings_, *database_, log_},
      site_(settings_.webDir) {
  registerRoutes(router_, services_);
  web::registerWebRoutes(router_, site_);
  server_ = std::make_unique<http::HttpServer>(router_, log_, serverOptions(settings_));
}

Application::~Application() = default;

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

void Application::run() { server_->run(); }

void Application::stop() { server_->stop(); }

}  // namespace lx
