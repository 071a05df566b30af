// The runner of platform tasks: finds the items whose time has come, lets through those whose
// store and login machine are ready, marks them running, hands each to the runner of its type
// outside any transaction, and writes what came back.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/clock.h"
#include "common/log.h"
#include "platform_tasks/task_engine.h"
#include "store/database.h"

namespace lx::platform_tasks {

class TaskDispatcher {
 public:
  TaskDispatcher(store::Database& database, Log& log, Clock clock, const TaskRunners& runners)
      : database_(database), log_(log), clock_(std::move(clock)), runners_(runners) {}

  // Runs the due items one after another until none is left or `stopping`; the number run.
  std::int64_t runDue(const std::atomic<bool>& stopping);

 private:
  // Marks the item running when its gates let it through; false when it stays where it is.
  bool start(const store::DueTaskItem& due, TimePoint now);
  void finish(const store::DueTaskItem& due, Status ranFrom, const ItemOutcome& outcome,
              TimePoint now);

  store::Database& database_;
  Log& log_;
  Clock clock_;
  const TaskRunners& runners_;
};

}  // namespace lx::platform_tasks
