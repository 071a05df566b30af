/*
 * Keeps two syncs moving through states stored in the database, polled once a second by a job.
 * claim turns a pending, queued or day-old sync into a running one, run does the platform reads,
 * and the result is saved as idle again. One branch stores whole game catalogues; the other reads
 * one publishing page per linked game and platform, then records and partly applies what changed
 * since the last snapshot. Platform failures become text on the sync or on the target. Platform
 * reads finish before the transaction that stores their result is opened.
 */
#include "catalogue/catalogue_sync.h"

#include <map>
#include <set>

#include "catalogue/config_changes.h"
#include "catalogue/sync_accounts.h"
#include "common/ids.h"
#include "common/utc_time.h"

namespace lx::catalogue {

namespace {

using nlohmann::json;
using platform_gateway::PlatformFailure;

constexpr std::int64_t kCataloguePageSize = 100;
// Bounds one catalogue read at 200 x 100 = 20,000 games, so a platform that keeps sending items
// under a wrong total cannot hold the loop forever.
constexpr std::int64_t kMostCataloguePages = 200;
// A sync left running this long (its instance stopped) is started again.
constexpr std::chrono::minutes kStaleRun{10};
// Counted from the end of the last run, because run writes checkedAt when it finishes.
constexpr std::chrono::hours kDaily{24};

// Every game of a platform's catalogue, page after page.
std::vector<platform_gateway::CatalogueGame> wholeCatalogue(PlatformReader& reader) {
  std::vector<platform_gateway::CatalogueGame> games;
  for (std::int64_t page = 1; page <= kMostCataloguePages; ++page) {
    // A failure thrown on a later page drops the pages already read, so callers never store the
    // part read before it.
    auto found =
        reader.dialect.catalogue(*reader.transport, reader.session, page, kCataloguePageSize);
    if (found.items.empty()) break;
    for (auto& game : found.items) games.push_back(std::move(game));
    // With a total of 250 and full pages, the count goes 100, 200, 250 and no fourth page is asked
    // for. The empty-page check above ends the loop when the total is overstated.
    if (static_cast<std::int64_t>(games.size()) >= found.total) break;
  }
  return games;
}

void keepPlatformGames(Services& services,
                       const std::vector<platform_gateway::CatalogueGame>& games) {
  const auto now = formatUtc(services.clock());
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::PlatformGameStore store(*connection);
  std::set<std::string> present;
  std::int64_t position = 0;
  for (const auto& game : games) {
    // The first entry of a repeated id wins, and skipped entries use up no position: ids A, A, B
    // are stored at 0 and 1.
    if (game.id.empty() || !present.insert(game.id).second) continue;
    auto record = store.ofPlatformGameId(game.id);
    const bool adding = !record;
    // Only a new game gets a status. An update starts from the stored record and overwrites just
    // the catalogue's own fields, so an enabled game stays enabled.
    if (adding) {
      record.emplace();
      record->id = newId();
      record->platformGameId = game.id;
      record->status = "disabled";
      record->createdAt = now;
    }
    record->name = game.name;
    record->iconUrl = game.iconUrl;
    record->opened = game.opened;
    record->batchImport = game.batchImport;
    record->templateUrl = game.templateUrl;
    record->templateUpdatedAt = game.templateUpdatedAt;
    record->sortOrder = position++;
    // A game that is back in the catalogue loses the mark set by the loop below on an earlier
    // sync.
    record->error.clear();
    record->updatedAt = now;
    adding ? store.insert(*record) : store.update(*record);
  }
  store::PlatformGameFilter every;
  every.limit = 1000000;
  for (auto& record : store.list(every)) {
    // Games gone from the catalogue are marked and kept, so their rows and links survive a later
    // return.
    if (present.contains(record.platformGameId)) continue;
    record.error = "螃蟹游戏目录里已没有该游戏";
    record.updatedAt = now;
    store.update(record);
  }
  transaction.commit();
}

// The 螃蟹 half decides the sync's error and returns early on failure, leaving the earlier figures
// in place. The 盼之 half can only add to the warning.
void syncPlatformGames(Services& services, store::CatalogueSync& sync) {
  json figures = json::object();
  sync.warning.clear();
  std::string why;
  auto reader = readerFor(services, "pangxie", why);
  if (!reader) {
    sync.error = why;
    return;
  }
  try {
    const auto games = wholeCatalogue(*reader);
    keepPlatformGames(services, games);
    std::int64_t opened = 0;
    for (const auto& game : games) opened += game.opened ? 1 : 0;
    figures = {{"count", games.size()}, {"opened", opened}};
    sync.error.clear();
    if (reader->account.accountType == "personal") {
      sync.warning = "同步账号是个人身份，不能读取商家开通状态和导入模板";
    }
  } catch (const PlatformFailure& failure) {
    // An expired session is also reported against the account; other failures only fill the error
    // text.
    if (failure.kind() == PlatformFailure::Kind::SessionExpired) {
      syncSessionEnded(services, reader->account.id);
    }
    sync.error = std::string("螃蟹游戏目录同步失败：") + failure.what();
    return;
  }
  sync.figures = figures.dump();

  // The 盼之 catalogue, for linking; its failure leaves the 螃蟹 sync standing.
  std::string panzhiWhy;
  auto panzhi = readerFor(services, "panzhi", panzhiWhy);
  if (panzhi) {
    try {
      std::vector<store::PanzhiGame> games;
      // The whole list is read before the transaction opens, so a failed read leaves the stored 盼之
      // list as it was.
      for (const auto& game : wholeCatalogue(*panzhi)) games.push_back({game.id, game.name});
      auto connection = services.database.connect();
      store::Transaction transaction(*connection);
      store::replacePanzhiGames(*connection, games, formatUtc(services.clock()));
      transaction.commit();
    } catch (const PlatformFailure& failure) {
      if (failure.kind() == PlatformFailure::Kind::SessionExpired) {
        syncSessionEnded(services, panzhi->account.id);
      }
      panzhiWhy = failure.what();
      // Dropping the reader sends a failed read down the same warning path as a missing account.
      // The account id has to be used before this.
      panzhi.reset();
    }
  }
  if (!panzhi) {
    if (!sync.warning.empty()) sync.warning += "；";
    sync.warning += "盼之游戏列表未同步：" + panzhiWhy;
  }
}

struct ConfigTarget {
  std::string gameId;
  std::string platform;
  std::string platformGameId;
};

// Gives at most one target per game and platform; the first linked row that has an id wins. If two
// 螃蟹 games link to one game and only the second has a 盼之 link, the 螃蟹 target comes from the first
// and the 盼之 target from the second.
std::vector<ConfigTarget> configTargets(Services& services) {
  auto connection = services.database.connect();
  std::vector<ConfigTarget> targets;
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& game : store::PlatformGameStore(*connection).linked()) {
    if (seen.insert({game.gameId, "pangxie"}).second) {
      targets.push_back({game.gameId, "pangxie", game.platformGameId});
    }
    if (!game.panzhiGameId.empty() && seen.insert({game.gameId, "panzhi"}).second) {
      targets.push_back({game.gameId, "panzhi", game.panzhiGameId});
    }
  }
  return targets;
}

// Keeps a new snapshot and the changes it shows against the last one of the same platform game.
void keepSnapshot(Services& services, const ConfigTarget& target, const json& snapshot) {
  const auto now = formatUtc(services.clock());
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::GameConfigStore configs(*connection);
  const auto previous = configs.state(target.gameId, target.platform);
  // A first snapshot, or one after the game was linked to another platform game, is stored as a
  // new baseline without changes, since comparing unrelated games would report nearly everything.
  if (previous && previous->snapshot && previous->platformGameId == target.platformGameId) {
    // Parsing without exceptions gives a non-object for unreadable text; it then counts as an
    // empty snapshot and all content shows as added.
    const auto before = json::parse(*previous->snapshot, nullptr, false);
    auto seq = configs.nextSeq(target.gameId, target.platform);
    for (auto& change : compareSnapshots(before.is_object() ? before : json::object(), snapshot)) {
      change.id = newId();
      change.gameId = target.gameId;
      change.platform = target.platform;
      change.seq = seq++;
      change.detectedAt = now;
      // Applied inside this transaction, so the change record, its effect and the new snapshot are
      // committed together or not at all.
      if (appliedAtOnce(*connection, target.gameId, change)) {
        change.status = "auto";
        change.result = applyChange(*connection, target.gameId, target.platform, change, now);
        change.resolvedAt = now;
      }
      configs.insertChange(change);
    }
  }
  configs.saveState(
      {target.gameId, target.platform, target.platformGameId, now, "", snapshot.dump()});
  transaction.commit();
}

// The old snapshot stays, so the next good read is compared with the last good one. A target
// without state gets one with no snapshot, and its first good read becomes the baseline.
void keepFailure(Services& services, const ConfigTarget& target, const std::string& error) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  store::GameConfigStore configs(*connection);
  auto state =
      configs.state(target.gameId, target.platform)
          .value_or(store::GameConfigState{target.gameId, target.platform, target.platformGameId,
                                           std::nullopt, "", std::nullopt});
  state.error = error;
  configs.saveState(state);
  transaction.commit();
}

void syncGameConfigs(Services& services, store::CatalogueSync& sync,
                     const std::atomic<bool>* stopping) {
  std::map<std::string, std::optional<PlatformReader>> readers;
  std::map<std::string, std::string> why;
  std::int64_t games = 0;
  std::int64_t failed = 0;
  std::string firstError;
  for (const auto& target : configTargets(services)) {
    if (stopping != nullptr && *stopping) break;
    // One reader per platform is opened on first need and reused. An empty one is kept too, so a
    // platform without a usable account is tried once per run.
    if (!readers.contains(target.platform)) {
      readers.emplace(target.platform, readerFor(services, target.platform, why[target.platform]));
    }
    auto& reader = readers.at(target.platform);
    std::string error;
    if (!reader) {
      error = why[target.platform];
    } else {
      try {
        const auto config = reader->dialect.publishConfig(*reader->transport, reader->session,
                                                          target.platformGameId);
        keepSnapshot(services, target, snapshotJson(config));
        ++games;
        continue;
      } catch (const PlatformFailure& failure) {
        error = failure.what();
        if (failure.kind() == PlatformFailure::Kind::SessionExpired) {
          syncSessionEnded(services, reader->account.id);
          // Later targets of this platform now fail with the same text and make no request. If the
          // session ends at the third of five targets, the figures are 2 games and 3 failed.
          why[target.platform] = error;
          reader.reset();
        }
      }
    }
    ++failed;
    if (firstError.empty()) firstError = error;
    keepFailure(services, target, error);
  }
  sync.figures = json({{"games", games}, {"failed", failed}}).dump();
  // A partial failure shows only in the figures: 2 games and 3 failed leave the error empty, while
  // 0 and 3 give the first error.
  sync.error = games == 0 && failed > 0 ? firstError : "";
  sync.warning.clear();
}

void run(Services& services, std::string_view kind, const std::atomic<bool>* stopping) {
  // The lambda's scope ends this connection before the long platform reads begin.
  auto sync = [&] {
    auto connection = services.database.connect();
    return store::catalogueSync(*connection, kind);
  }();
  if (kind == kPlatformGamesSync) {
    syncPlatformGames(services, sync);
  } else {
    syncGameConfigs(services, sync, stopping);
  }
  // A failed run goes idle as well, so it waits for a request or the next day and is not retried
  // each second.
  sync.state = "idle";
  sync.checkedAt = formatUtc(services.clock());
  auto connection = services.database.connect();
  store::saveCatalogueSync(*connection, sync);
  services.log.info("catalogue sync " + std::string(kind) +
                    (sync.error.empty() ? ": done" : ": failed: " + sync.error));
}

// Whether a sync in this state starts now (and marks it running); queued when it waits for the
// login machine.
bool claim(Services& services, std::string_view kind, TimePoint now) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  auto sync = store::catalogueSync(*connection, kind);
  const auto started = sync.startedAt ? parseUtc(*sync.startedAt) : std::nullopt;
  const auto checked = sync.checkedAt ? parseUtc(*sync.checkedAt) : std::nullopt;
  if (sync.state == "running") {
    // A run started at 12:00 still blocks at 12:09 and is taken over from 12:10. A missing start
    // time counts as stale.
    if (!started || now - *started < kStaleRun) return false;
    sync.state = "pending";
  }
  // Once a day by itself, after a first sync.
  if (sync.state == "idle" && checked && now - *checked >= kDaily) sync.state = "pending";
  // What passes here is pending or queued, so a queued sync is looked at again on each tick.
  if (sync.state == "idle") return false;
  if (operatorMachineOffline(services)) {
    // Written once on entering the queue; the following ticks find it queued and save nothing.
    if (sync.state != "queued") {
      sync.state = "queued";
      store::saveCatalogueSync(*connection, sync);
      transaction.commit();
    }
    return false;
  }
  sync.state = "running";
  sync.startedAt = formatUtc(now);
  store::saveCatalogueSync(*connection, sync);
  transaction.commit();
  return true;
}

}  // namespace

store::CatalogueSync requestSync(Services& services, std::string_view kind) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  auto sync = store::catalogueSync(*connection, kind);
  // A request during a run is answered by that run and leaves its record untouched, because run
  // saves the whole record at its end.
  if (sync.state != "running") {
    sync.state = operatorMachineOffline(services) ? "queued" : "pending";
    sync.requestedAt = formatUtc(services.clock());
    store::saveCatalogueSync(*connection, sync);
  }
  transaction.commit();
  return sync;
}

bool syncing(const store::CatalogueSync& sync) {
  return sync.state == "pending" || sync.state == "running";
}

bool queued(const store::CatalogueSync& sync) { return sync.state == "queued"; }

// Skips claim: the state is not marked running first, and no stop flag can end the loop early.
void runSync(Services& services, std::string_view kind) { run(services, kind, nullptr); }

void registerCatalogueSyncJobs(jobs::JobHost& host, Services& services) {
  host.every("catalogue.sync", std::chrono::seconds(1), [&services](const jobs::JobRun& job) {
    // The two kinds run one after the other in the same callback, so a long platform-games sync
    // delays the other.
    for (const auto kind : {kPlatformGamesSync, kGameConfigsSync}) {
      if (job.stopping) return;
      if (claim(services, kind, job.now)) run(services, kind, &job.stopping);
    }
  });
}

}  // namespace lx::catalogue
