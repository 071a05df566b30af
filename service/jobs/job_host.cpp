/*
 * Runs named jobs when they fall due, either on the host's own thread or on whichever thread calls
 * runDue. A pass collects the due names, then for each one copies the job, takes its lease in the
 * store, runs the body and writes the outcome back into the map. running_ is held for the whole
 * pass, while mutex_ guards the map only for short looks, so a body may register jobs; where both
 * are held, running_ comes first. A body must not call runDue or stop, since both wait for the
 * pass that is running it.
 */
#include "jobs/job_host.h"

#include <algorithm>
#include <vector>

#include "common/utc_time.h"
#include "store/job_lease_store.h"

namespace lx::jobs {

namespace {

// How often the host looks at its jobs when nothing wakes it (real time).
constexpr std::chrono::milliseconds kLookEvery{500};

}  // namespace

// With the defaults (5 s, at most 300 s) retries 1, 2 and 3 wait 5, 10 and 20 s; retry 7 doubles
// to 320 and is cut to 300. Doubling ends once the maximum is reached, so a large retry number
// cannot overflow the wait.
std::chrono::seconds backoff(const JobOptions& options, int retry) {
  auto wait = options.firstRetry;
  for (int step = 1; step < retry && wait < options.maxRetry; ++step) wait *= 2;
  return std::min(wait, options.maxRetry);
}

JobHost::JobHost(store::Database& database, Log& log, Clock clock, std::string holder)
    : database_(database), log_(log), clock_(std::move(clock)), holder_(std::move(holder)) {}

JobHost::~JobHost() { stop(); }

void JobHost::every(const std::string& name, std::chrono::seconds period, JobBody body,
                    JobOptions options) {
  const std::lock_guard lock(mutex_);
  jobs_[name] = Job{period, std::move(body), options, clock_() + options.firstAfter, 1, false};
  // The flag outlasts the notification: if the loop is busy in runDue and not yet waiting, its
  // next wait sees the flag and returns at once.
  woken_ = true;
  changed_.notify_all();
}

void JobHost::once(const std::string& name, TimePoint at, JobBody body, JobOptions options) {
  const std::lock_guard lock(mutex_);
  // The zero period is what marks a job as one-shot for runDue. firstAfter plays no part here, as
  // the time is given outright.
  jobs_[name] = Job{std::chrono::seconds(0), std::move(body), options, at, 1, false};
  woken_ = true;
  changed_.notify_all();
}

void JobHost::start() {
  // Under the lock: a stop on another thread either comes first and this start is refused, or it
  // finds the thread and joins it.
  const std::lock_guard lock(mutex_);
  if (thread_.joinable() || stopping_) return;
  thread_ = std::thread([this] { loop(); });
}

void JobHost::stop() {
  std::thread looping;
  bool stoppedBefore = false;
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex, so the loop cannot miss the notification between testing its condition
    // and falling asleep. The old value tells a repeated call that the leases are already being
    // dealt with.
    stoppedBefore = stopping_.exchange(true);
    // Moved out so that just one caller joins the thread, and joined after the lock is dropped,
    // because the loop needs mutex_ to finish.
    looping = std::move(thread_);
    changed_.notify_all();
  }
  if (looping.joinable()) looping.join();
  if (stoppedBefore) return;
  // A run on another thread (a test's runDue) ends first.
  const std::lock_guard running(running_);
  std::vector<std::string> leased;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [name, job] : jobs_)
      if (job.leased) leased.push_back(name);
  }
  for (const auto& name : leased) releaseLease(name);
}

void JobHost::wake() {
  const std::lock_guard lock(mutex_);
  woken_ = true;
  changed_.notify_all();
}

std::optional<TimePoint> JobHost::nextDue() const {
  const std::lock_guard lock(mutex_);
  std::optional<TimePoint> next;
  for (const auto& [name, job] : jobs_)
    if (!next || job.due < *next) next = job.due;
  return next;
}

bool JobHost::takeLease(const std::string& name, Job& job, TimePoint now) {
  const auto until = now + job.period + job.options.leaseGrace;
  // With a period of 1 s and a grace of 60 s a lease lasts 61 s and is left alone while more than
  // 31 s remain, so the store is written about every 30 s. With a period of 60 s only 60 of 120 s
  // remain at the next run, which is below the limit of 90, so each run renews.
  if (job.leased && job.leaseUntil - now > job.period + job.options.leaseGrace / 2) return true;
  try {
    auto connection = database_.connect();
    store::Transaction transaction(*connection);
    const bool taken =
        store::JobLeaseStore(*connection).acquire(name, holder_, formatUtc(now), formatUtc(until));
    transaction.commit();
    if (taken) job.leaseUntil = until;
    return taken;
  } catch (const std::exception& error) {
    // A store failure counts as not holding the lease: the job is put off rather than run without
    // one.
    log_.error("job " + name + ": lease not taken: " + error.what());
    return false;
  }
}

void JobHost::releaseLease(const std::string& name) {
  try {
    auto connection = database_.connect();
    store::Transaction transaction(*connection);
    store::JobLeaseStore(*connection).release(name, holder_);
    transaction.commit();
  } catch (const std::exception& error) {
    log_.error("job " + name + ": lease not given back: " + error.what());
  }
}

int JobHost::runDue() {
  const std::lock_guard running(running_);
  // One reading of the clock serves the whole pass. The next due time counts from it, not from the
  // missed one: a 10-minute job due at 10:00 but seen at 10:25 runs once and is next due at 10:35.
  const TimePoint now = clock_();
  // Names rather than iterators, because the map may change while bodies run without mutex_.
  std::vector<std::string> due;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [name, job] : jobs_)
      if (job.due <= now) due.push_back(name);
  }
  int runs = 0;
  for (const auto& name : due) {
    if (stopping_) break;
    Job job;
    {
      const std::lock_guard lock(mutex_);
      const auto found = jobs_.find(name);
      if (found == jobs_.end()) continue;
      job = found->second;
    }
    const bool periodic = job.period.count() > 0;
    const bool leased = takeLease(name, job, now);
    bool succeeded = false;
    if (leased) {
      ++runs;
      try {
        job.body(JobRun{now, job.attempt, stopping_});
        succeeded = true;
      } catch (const std::exception& error) {
        log_.error("job " + name + " (try " + std::to_string(job.attempt) + "): " + error.what());
      }
      // A one-shot job gives its lease back after each try, so a retry has to take it anew.
      if (!periodic) releaseLease(name);
    }
    const std::lock_guard lock(mutex_);
    const auto found = jobs_.find(name);
    // Replaced while it ran (a one-shot job scheduled again): the new one stands.
    if (found == jobs_.end() || found->second.due != job.due) continue;
    Job& stored = found->second;
    stored.leased = periodic && leased;
    stored.leaseUntil = job.leaseUntil;
    // The attempt number stays as it is: nothing ran, so no try is used up.
    if (!leased) {
      // Another instance runs it; look again a period (or a retry's wait) later.
      stored.due = now + (periodic ? job.period : job.options.firstRetry);
    } else if (succeeded || job.attempt >= job.options.maxAttempts) {
      if (!succeeded)
        log_.error("job " + name + ": given up after " + std::to_string(job.attempt) + " tries");
      if (!periodic) {
        // This ends the life of what `stored` refers to, so the iteration must not touch it
        // afterwards.
        jobs_.erase(found);
        continue;
      }
      stored.due = now + job.period;
      stored.attempt = 1;
    } else {
      // With the defaults, tries 1 to 4 are followed by waits of 5, 10, 20 and 40 s; a fifth
      // failure ends in the branch above.
      stored.due = now + backoff(job.options, job.attempt);
      stored.attempt = job.attempt + 1;
    }
  }
  return runs;
}

void JobHost::loop() {
  while (!stopping_) {
    runDue();
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kLookEvery, [this] { return stopping_ || woken_; });
    // Cleared under the lock and before the next pass, so a wake that arrives during that pass
    // still cuts the following wait short.
    woken_ = false;
  }
}

}  // namespace lx::jobs
