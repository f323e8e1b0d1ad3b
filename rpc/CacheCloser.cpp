#include "rpc/CacheCloser.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "rpc/ClientCache.h"
#include "storage/odwtable.h"

namespace {

// A table to close, or a job that may touch any cache file.
struct TClose {
  std::unique_ptr<TDWTable> Table;
  std::string FileName;
  std::function<void()> Job;
};

// Made once and never freed: a worker the program did not end may still be
// waiting on it while the program ends.
struct TCloser {
  std::mutex Lock;
  std::condition_variable Arrived, Ended;
  std::deque<TClose> Queue;
  std::string Running;  // the file being closed, empty when none
  bool Busy = false;
  bool RunningJob = false;
  bool Started = false;
  bool Stopping = false;  // EndCacheCloser: the worker ends once the queue is empty
  // The running worker; left alone (never joined) in a forked child, where
  // it does not run.
  std::thread* Worker = nullptr;

  bool Holds(const std::string& fileName) const {
    if (Busy && (RunningJob || Running == fileName)) return true;
    return std::any_of(Queue.begin(), Queue.end(),
                       [&](const TClose& c) { return c.Job || c.FileName == fileName; });
  }
  bool Idle() const { return !Busy && Queue.empty(); }

  void Work() {
    std::unique_lock<std::mutex> held(Lock);
    for (;;) {
      Arrived.wait(held, [this] { return !Queue.empty() || Stopping; });
      if (Queue.empty()) return;
      TClose next = std::move(Queue.front());
      Queue.pop_front();
      Busy = true;
      Running = next.FileName;
      RunningJob = static_cast<bool>(next.Job);
      held.unlock();
      if (next.Job) {
        next.Job();
      } else {
        // A failed flush leaves the table as the last one did: the next open
        // finds its header and rows, or makes it again.
        next.Table->Close();
        next.Table.reset();
        TouchCacheFile(next.FileName);
      }
      held.lock();
      Busy = false;
      RunningJob = false;
      Running.clear();
      Ended.notify_all();
    }
  }
};

TCloser& Closer();

// Around a fork: the parent's closes end first, and the child, which has
// no worker, starts its own when it needs one.
void BeforeFork() {
  TCloser& c = Closer();
  std::unique_lock<std::mutex> held(c.Lock);
  c.Ended.wait(held, [&] { return c.Idle(); });
  held.release();  // kept locked across the fork
}
void AfterForkInParent() { Closer().Lock.unlock(); }
void AfterForkInChild() {
  TCloser& c = Closer();
  c.Started = false;
  c.Worker = nullptr;
  c.Lock.unlock();
}

TCloser& Closer() {
  static TCloser* closer = [] {
    auto* made = new TCloser;
    pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
    std::atexit(WaitForCacheCloses);
    return made;
  }();
  return *closer;
}

void HandOver(TClose close) {
  TCloser& c = Closer();
  std::lock_guard<std::mutex> held(c.Lock);
  c.Queue.push_back(std::move(close));
  if (!c.Started) {
    c.Started = true;
    c.Worker = new std::thread([&c] { c.Work(); });
  }
  c.Arrived.notify_one();
}

}  // namespace

void CloseCacheTableLater(std::unique_ptr<TDWTable> table, const std::string& fileName) {
  if (table) HandOver({std::move(table), fileName, {}});
}

void RunAfterCacheCloses(std::function<void()> job) {
  if (job) HandOver({nullptr, {}, std::move(job)});
}

void WaitForCacheClose(const std::string& fileName) {
  TCloser& c = Closer();
  std::unique_lock<std::mutex> held(c.Lock);
  c.Ended.wait(held, [&] { return !c.Holds(fileName); });
}

void WaitForCacheCloses() {
  TCloser& c = Closer();
  std::unique_lock<std::mutex> held(c.Lock);
  c.Ended.wait(held, [&] { return c.Idle(); });
}

void EndCacheCloser() {
  TCloser& c = Closer();
  std::thread* worker;
  {
    std::lock_guard<std::mutex> held(c.Lock);
    worker = std::exchange(c.Worker, nullptr);
    if (!worker) return;
    c.Stopping = true;
  }
  c.Arrived.notify_all();
  worker->join();
  delete worker;
  std::lock_guard<std::mutex> held(c.Lock);
  c.Stopping = false;
  c.Started = false;
  // A hand-over that came while the worker ended starts the next one.
  if (!c.Queue.empty()) {
    c.Started = true;
    c.Worker = new std::thread([&c] { c.Work(); });
  }
}
