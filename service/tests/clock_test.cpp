// The service's one clock: days and times computed from it, a test clock that moves, the times
// the assembled service writes following that clock, and no other reader of the system time.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/application.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "store/catalog_store.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/seeding.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using nlohmann::json;
using namespace std::chrono;

TEST(ClockTest, ManualClockStandsStillUntilMoved) {
  const TimePoint start = *parseUtc("2031-03-04T05:06:07Z");
  ManualClock manual(start);
  const Clock clock = manual.clock();
  EXPECT_EQ(clock(), start);
  EXPECT_EQ(clock(), start);
  manual.advance(hours(25));
  EXPECT_EQ(formatUtc(clock()), "2031-03-05T06:06:07.000Z");
  manual.set(start - days(3));
  EXPECT_EQ(formatDay(dayOf(clock())), "2031-03-01");
}

TEST(ClockTest, DaysAreRealCalendarDaysOnly) {
  const struct {
    const char* text;
    const char* parsed;  // formatted back; "" when refused
  } cases[] = {
      {"2024-05-01", "2024-05-01"}, {"2024-02-29", "2024-02-29"},  // leap year
      {"2023-02-29", ""},           {"2024-13-01", ""},
      {"2024-00-10", ""},           {"2024-04-31", ""},
      {"abcd-ef-gh", ""},           {"2024-5-01", ""},
      {"2024-05-01T00:00:00Z", ""}, {"", ""},
      {"+024-05-01", ""},           {"2024-05-0x", ""},
      {"9999-12-31", "9999-12-31"}, {"0000-01-01", "0000-01-01"},
  };
  for (const auto& c : cases) {
    const auto day = parseDay(c.text);
    EXPECT_EQ(day ? formatDay(*day) : "", c.parsed) << c.text;
  }
  // Day arithmetic crosses months, years and leap days.
  EXPECT_EQ(formatDay(*parseDay("2024-02-28") + days(1)), "2024-02-29");
  EXPECT_EQ(formatDay(*parseDay("2024-12-31") + days(1)), "2025-01-01");
  EXPECT_EQ(formatDay(*parseDay("2024-03-01") - days(31)), "2024-01-30");
  EXPECT_EQ(formatDay(dayOf(*parseUtc("2024-05-01T23:59:59+08:00"))), "2024-05-01");
  EXPECT_EQ(formatDay(dayOf(*parseUtc("2024-05-02T07:59:59+08:00"))), "2024-05-01");
}

// The assembled service on a test clock: what it records moves with that clock.
TEST(ClockTest, ServiceWritesTheTimeOfItsClock) {
  testing::TempDir dir;
  testing::CapturedLog log;
  ManualClock manual(*parseUtc("2031-03-04T05:06:07Z"));
  Application app(testing::applicationSettings(dir), log.log(), manual.clock());
  const int port = app.bind();
  testing::Serving<Application> serving(app);

  const auto tenantId = testing::seedTenant(app, "时钟商行");
  testing::seedMember(app, tenantId, testing::seedUser(app, "clock.admin"), true);
  std::string gameId;
  {
    auto connection = app.database().connect();
    reference::Game game;
    game.id = gameId = newId();
    game.code = "CLOCK";
    game.name = "时钟游戏";
    store::CatalogStore(*connection).insertGame(game, testing::appNow(app));
  }
  // Sealed bodies carry the sender's time, which must agree with the service's clock.
  testing::Browser browser(
      port, [&] { return duration_cast<seconds>(manual.now().time_since_epoch()).count(); });
  ASSERT_EQ(browser.login("clock.admin", testing::kSeedPassword)->status, 200);

  const auto status = testing::answerBody(browser.get("/api/v1/auth/status"));
  EXPECT_EQ(status.value("serverTime", ""), "2031-03-04T05:06:07.000Z");

  const auto created = testing::answerBody(
      browser.postSealed("/api/v1/game-accounts", {{"gameId", gameId}, {"loginAccount", "c-1"}}),
      201);
  EXPECT_EQ(created.value("createdAt", ""), "2031-03-04T05:06:07.000Z");

  manual.advance(days(2) + minutes(30));
  const auto id = created.value("id", "");
  const auto updated = testing::answerBody(browser.patchSealed(
      "/api/v1/game-accounts/" + id, {{"notes", "两天后"}, {"version", created["version"]}}));
  EXPECT_EQ(updated.value("createdAt", ""), "2031-03-04T05:06:07.000Z");
  EXPECT_EQ(updated.value("updatedAt", ""), "2031-03-06T05:36:07.000Z");

  // The rebind cooldown counts days of the service's clock, not of the machine's.
  const auto rebound = testing::answerBody(
      browser.patchSealed("/api/v1/game-accounts/" + id,
                          {{"rebindAt", "2031-03-01"}, {"version", updated["version"]}}));
  EXPECT_EQ(rebound.value("rebindCooldownDays", -1), 31 - 5);
  manual.advance(days(30));  // past the session's lifetime as well: sign in again
  ASSERT_EQ(browser.login("clock.admin", testing::kSeedPassword)->status, 200);
  const auto later = testing::answerBody(browser.get("/api/v1/game-accounts/" + id));
  EXPECT_EQ(later["account"].value("rebindCooldownDays", -1), 0);
}

// Only common/clock.h asks the system for the time; everything else is handed a Clock.
TEST(ClockTest, OnlyTheClockHeaderReadsTheSystemTime) {
  const std::filesystem::path service = std::filesystem::path(LX_REPO_DIR) / "service";
  const std::string forbidden[] = {"system_clock::now", "std::time(", "time(nullptr)",
                                   "gettimeofday", "'now'"};
  std::vector<std::string> offenders;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(service)) {
    const auto& path = entry.path();
    const auto extension = path.extension();
    if (!entry.is_regular_file() ||
        (extension != ".cpp" && extension != ".h" && extension != ".sql")) {
      continue;
    }
    const auto relative = std::filesystem::relative(path, service).generic_string();
    if (relative == "common/clock.h" || relative == "tests/clock_test.cpp") continue;
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    for (const auto& word : forbidden) {
      if (text.str().find(word) != std::string::npos)
        offenders.push_back(relative + ": " + std::string(word));
    }
  }
  EXPECT_TRUE(offenders.empty()) << ::testing::PrintToString(offenders);
}

}  // namespace
}  // namespace lx
