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

// Made once and never freed: the detached worker may still be waiting on it
// while the program ends.
struct TCloser {
  std::mutex Lock;
  std::condition_variable Arrived, Ended;
  std::deque<TClose> Queue;
  std::string Running;  // the file being closed, empty when none
  bool Busy = false;
  bool RunningJob = false;
  bool Started = false;

  bool Holds(const std::string& fileName) const {
    if (Busy && (RunningJob || Running == fileName)) return true;
    return std::any_of(Queue.begin(), Queue.end(),
                       [&](const TClose& c) { return c.Job || c.FileName == fileName; });
  }
  bool Idle() const { return !Busy && Queue.empty(); }

  void Work() {
    std::unique_lock<std::mutex> held(Lock);
    for (;;) {
      Arrived.wait(held, [this] { return !Queue.empty(); });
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
    std::thread([&c] { c.Work(); }).detach();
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
