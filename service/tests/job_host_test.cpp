// The job host: one instance runs a job at a time, a dead instance's lease runs out, failed
// runs come back after a growing wait, one-shot jobs run once, and a stop gives the leases back.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "app/application.h"
#include "common/clock.h"
#include "common/utc_time.h"
#include "jobs/job_host.h"
#include "store/migrations.h"
#include "tests/app_support.h"
#include "tests/test_database.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using namespace std::chrono;

class JobHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = testing::openTestDatabase(dir_, 2);
    auto connection = database_->connect();
    store::migrate(*connection, store::serviceMigrations(), clock_.now());
  }

  std::unique_ptr<jobs::JobHost> host(const std::string& holder) {
    return std::make_unique<jobs::JobHost>(*database_, log_.log(), clock_.clock(), holder);
  }

  testing::TempDir dir_;
  testing::CapturedLog log_;
  ManualClock clock_{*parseUtc("2031-03-04T05:00:00Z")};
  std::unique_ptr<store::Database> database_;
};

TEST_F(JobHostTest, OneInstanceRunsAPeriodicJobAndAnotherTakesOverWhenItsLeaseRunsOut) {
  std::vector<std::string> runs;
  auto first = host("first");
  auto second = host("second");
  for (auto* each : {first.get(), second.get()}) {
    const std::string name = each == first.get() ? "first" : "second";
    each->every("sweep", minutes(3), [&runs, name](const jobs::JobRun&) { runs.push_back(name); },
                {.leaseGrace = seconds(60)});
  }
  EXPECT_EQ(first->runDue(), 1);
  EXPECT_EQ(second->runDue(), 0);  // the first one holds the lease
  clock_.advance(minutes(3));
  EXPECT_EQ(second->runDue(), 0);
  EXPECT_EQ(first->runDue(), 1);  // renewed by the holder
  EXPECT_EQ(runs, (std::vector<std::string>{"first", "first"}));

  // The first instance dies without a word: its lease runs out a period and the grace after
  // its last run, and the other instance takes the job at its next look.
  clock_.advance(minutes(3));
  EXPECT_EQ(second->runDue(), 0);
  clock_.advance(minutes(3));
  EXPECT_EQ(second->runDue(), 1);
  EXPECT_EQ(runs.back(), "second");
}

TEST_F(JobHostTest, AFailedRunComesBackAfterAGrowingWaitThenWaitsForItsNextPeriod) {
  int calls = 0;
  std::vector<int> attempts;
  auto jobs = host("one");
  jobs->every("flaky", minutes(10),
              [&](const jobs::JobRun& run) {
                ++calls;
                attempts.push_back(run.attempt);
                throw std::runtime_error("platform did not answer");
              },
              {.maxAttempts = 3, .firstRetry = seconds(5), .maxRetry = seconds(300)});
  const TimePoint start = clock_.now();
  EXPECT_EQ(jobs->runDue(), 1);
  EXPECT_EQ(jobs->nextDue(), start + seconds(5));
  clock_.advance(seconds(4));
  EXPECT_EQ(jobs->runDue(), 0);
  clock_.advance(seconds(1));
  EXPECT_EQ(jobs->runDue(), 1);
  EXPECT_EQ(jobs->nextDue(), clock_.now() + seconds(10));
  clock_.advance(seconds(10));
  EXPECT_EQ(jobs->runDue(), 1);
  // Three tries: given up until the next period.
  EXPECT_EQ(jobs->nextDue(), clock_.now() + minutes(10));
  EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3}));
  EXPECT_NE(log_.text().find("job flaky: given up after 3 tries"), std::string::npos);
  EXPECT_NE(log_.text().find("platform did not answer"), std::string::npos);

  const jobs::JobOptions options{.firstRetry = seconds(5), .maxRetry = seconds(300)};
  EXPECT_EQ(jobs::backoff(options, 1), seconds(5));
  EXPECT_EQ(jobs::backoff(options, 4), seconds(40));
  EXPECT_EQ(jobs::backoff(options, 30), seconds(300));
}

TEST_F(JobHostTest, AOneShotJobRunsOnceAtItsTimeAndAStopGivesTheLeasesBack) {
  int deliveries = 0;
  auto jobs = host("one");
  jobs->once("deliver-1", clock_.now() + minutes(2), [&](const jobs::JobRun&) { ++deliveries; });
  jobs->every("sweep", minutes(1), [](const jobs::JobRun&) {});
  EXPECT_EQ(jobs->runDue(), 1);  // the sweep only
  clock_.advance(minutes(2));
  EXPECT_EQ(jobs->runDue(), 2);
  clock_.advance(minutes(2));
  EXPECT_EQ(jobs->runDue(), 1);
  EXPECT_EQ(deliveries, 1);

  // After a clean stop another instance takes the sweep at once.
  jobs->stop();
  auto next = host("two");
  int sweeps = 0;
  next->every("sweep", minutes(1), [&](const jobs::JobRun&) { ++sweeps; });
  EXPECT_EQ(next->runDue(), 1);
  EXPECT_EQ(sweeps, 1);
}

TEST_F(JobHostTest, ItsOwnThreadRunsJobsWhenTheClockIsMovedAndStopsCleanly) {
  std::atomic<int> runs{0};
  auto jobs = host("one");
  jobs->every("sweep", minutes(5), [&](const jobs::JobRun&) { ++runs; });
  jobs->start();
  const auto waitFor = [&](int count) {
    for (int i = 0; i < 400 && runs < count; ++i) std::this_thread::sleep_for(milliseconds(5));
    return runs.load();
  };
  EXPECT_EQ(waitFor(1), 1);
  clock_.advance(minutes(5));
  jobs->wake();
  EXPECT_EQ(waitFor(2), 2);
  jobs->stop();
  clock_.advance(minutes(5));
  jobs->wake();
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(runs.load(), 2);
}

TEST_F(JobHostTest, AStopRacingTheStartOnAnotherThreadEndsTheHostCleanly) {
  // A service stopped while its run is still starting: the host must never be left with a
  // thread nobody joins.
  for (int round = 0; round < 200; ++round) {
    auto jobs = host("racing");
    std::thread starting([&] { jobs->start(); });
    jobs->stop();
    starting.join();
    jobs.reset();
  }
  SUCCEED();
}

TEST(ServiceJobsTest, TheServiceHoldsItsJobsWhileItRunsAndGivesThemBackWhenItStops) {
  testing::TempDir dir;
  testing::CapturedLog log;
  ManualClock clock;
  Application app(testing::applicationSettings(dir), log.log(), clock.clock());
  app.bind();
  const auto otherInstance = [&] {
    jobs::JobHost other(app.database(), log.log(), clock.clock(), "other");
    other.every("phone-uploads.sweep", minutes(5), [](const jobs::JobRun&) {});
    return other.runDue();
  };
  {
    testing::Serving<Application> serving(app);
    // The sweep first runs a period after the start (its next run is then a period away), and
    // from then on the service holds its lease.
    clock.advance(minutes(5));
    app.jobs().wake();
    for (int i = 0; i < 400 && app.jobs().nextDue() <= clock.now(); ++i) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    ASSERT_GT(app.jobs().nextDue(), clock.now());
    EXPECT_EQ(otherInstance(), 0);
  }
  EXPECT_EQ(otherInstance(), 1);
}

}  // namespace
}  // namespace lx
