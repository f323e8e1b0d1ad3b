// Speed of the to-do monitor's watch list with 10,000 watched tasks.
//
// todo_watch: microseconds per Watch (a new task joins the list) and per
//   Update (a watched task gets a new due time), the list holding 10,000
//   tasks throughout; ours is the mean over both kinds of call, peer the
//   target of 20 us.
//
// "BENCH <name> ours=<value> peer=<target> ratio=<ours/peer> ...".
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchSmoke.h"
#include "core/TimeUtils.h"
#include "server/OToDoMonitor.h"

namespace {

using Clock = std::chrono::steady_clock;
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

const int kWatched = benchsmoke::Pick(10000, 500);
constexpr double kTargetUs = 20;

TToDoListItem PendingTask(int32_t id, double due) {
  TToDoListItem task;
  task.Id = id;
  task.ProjectId = 1 + id % 50;
  task.Assignor = 1;
  task.Assignee = 2 + id % 100;
  task.LateAction = 1 + id % 4;
  task.Status = tsPending;
  task.Due = due;
  return task;
}

}  // namespace

int main() {
  std::mt19937 random(42);
  const double now = NowUTC();
  std::uniform_real_distribution<double> within(1.0, 30.0);  // due 1 to 30 days from now
  TToDoMonitor monitor;  // no server: the watch list alone
  for (int32_t id = 1; id <= kWatched; ++id) monitor.Watch(PendingTask(id, now + within(random)));

  // Watch: rounds of new tasks, each round taken out again untimed.
  const int rounds = benchsmoke::Rounds(20), perRound = benchsmoke::Pick(1000, 50);
  Clock::duration watchTime{};
  int32_t nextId = kWatched + 1;
  for (int r = 0; r < rounds; ++r) {
    std::vector<TToDoListItem> fresh;
    for (int i = 0; i < perRound; ++i) fresh.push_back(PendingTask(nextId++, now + within(random)));
    auto start = Clock::now();
    for (const TToDoListItem& task : fresh) monitor.Watch(task);
    watchTime += Clock::now() - start;
    for (const TToDoListItem& task : fresh) monitor.Remove(task);
  }
  const int watchCalls = rounds * perRound;

  // Update: watched tasks get new due times.
  const int updateCalls = benchsmoke::Pick(100000, 500);
  std::uniform_int_distribution<int32_t> anyId(1, kWatched);
  std::vector<TToDoListItem> changes;
  changes.reserve(updateCalls);
  for (int i = 0; i < updateCalls; ++i) changes.push_back(PendingTask(anyId(random), now + within(random)));
  auto start = Clock::now();
  for (const TToDoListItem& task : changes) monitor.Update(task);
  Clock::duration updateTime = Clock::now() - start;

  if (monitor.WatchCount() != static_cast<size_t>(kWatched)) {
    std::fprintf(stderr, "watch list holds %zu tasks, not %d\n", monitor.WatchCount(), kWatched);
    return 1;
  }
  double watchUs = Us(watchTime) / watchCalls;
  double updateUs = Us(updateTime) / updateCalls;
  double meanUs = (Us(watchTime) + Us(updateTime)) / (watchCalls + updateCalls);
  std::printf("BENCH todo_watch ours=%.3f peer=%.0f ratio=%.3f watch_us=%.3f update_us=%.3f watched=%d\n", meanUs,
              kTargetUs, meanUs / kTargetUs, watchUs, updateUs, kWatched);
  return 0;
}
