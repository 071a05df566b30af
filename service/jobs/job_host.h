// Background jobs of the service: periodic ones (a sweep every few minutes) and one-shot ones
// (a delivery to retry later). Several instances may share one store: a job runs only on the
// instance that holds its lease in the store, and keeps it while it runs the job; when that
// instance dies its lease expires and another one takes the job over. A failed run is tried
// again with a growing back-off. Every time a job sees or is scheduled by comes from the
// injected clock; only the wait between two looks is real time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/clock.h"
#include "common/log.h"
#include "store/database.h"

namespace lx::jobs {

// What a run of a job is told.
struct JobRun {
  TimePoint now;
  // 1 for the first try of a due run, 2 for its first retry…
  int attempt = 1;
  // Set once the host stops: a long job ends early at a point where it can.
  const std::atomic<bool>& stopping;
};

// A job's work; a throw is a failed run.
using JobBody = std::function<void(const JobRun&)>;

struct JobOptions {
  // The wait before a periodic job's first run (zero: as soon as the host runs).
  std::chrono::seconds firstAfter{0};
  // How long the lease lasts beyond the next run without being renewed.
  std::chrono::seconds leaseGrace{60};
  // Tries of one due run, the first included; then a periodic job waits for its next period
  // and a one-shot job is given up (both logged as errors).
  int maxAttempts = 5;
  // Back-off before the n-th retry: firstRetry × 2^(n−1), at most maxRetry.
  std::chrono::seconds firstRetry{5};
  std::chrono::seconds maxRetry{300};
};

// The wait before retry number `retry` (1, 2, …).
std::chrono::seconds backoff(const JobOptions& options, int retry);

class JobHost {
 public:
  // `holder` names this instance in the leases (unique per process).
  JobHost(store::Database& database, Log& log, Clock clock, std::string holder);
  ~JobHost();
  JobHost(const JobHost&) = delete;
  JobHost& operator=(const JobHost&) = delete;

  // A job run every `period`, first `options.firstAfter` after it is registered.
  void every(const std::string& name, std::chrono::seconds period, JobBody body,
             JobOptions options = {});
  // A job run once at `at` (or as soon as possible after it); a job of the same name that is
  // still waiting is replaced.
  void once(const std::string& name, TimePoint at, JobBody body, JobOptions options = {});

  // Runs the jobs on a thread of their own until stop().
  void start();
  // Takes no new runs, waits for the run in progress, gives the leases back. Idempotent.
  void stop();
  // Looks at the jobs again now (the clock was moved).
  void wake();

  // Runs every job due now on the calling thread (the thread of start() does the same); the
  // number of runs, failed ones included. Runs of jobs whose lease another instance holds are
  // put off to their next period.
  int runDue();
  // When the next job is due; nothing without jobs.
  std::optional<TimePoint> nextDue() const;

 private:
  struct Job {
    std::chrono::seconds period{0};  // zero: one-shot
    JobBody body;
    JobOptions options;
    TimePoint due;
    int attempt = 1;
    bool leased = false;
    TimePoint leaseUntil{};  // while leased: when the lease written last runs out
  };

  // Takes or renews the job's lease; a lease held with time to spare is not written again, so
  // that a job run every second does not write to the store every second.
  bool takeLease(const std::string& name, Job& job, TimePoint now);
  void releaseLease(const std::string& name);
  void loop();

  store::Database& database_;
  Log& log_;
  Clock clock_;
  std::string holder_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Job> jobs_;
  std::atomic<bool> stopping_{false};
  bool woken_ = false;
  std::thread thread_;
  std::mutex running_;  // held while runDue runs jobs
};

}  // namespace lx::jobs
