#include "ui/adapters/TurnQueue.h"

#include <QCoreApplication>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cstdlib>

void MergeFreedBlocks() {
  // A request above the allocator's small-block sizes (glibc merges its
  // freed small blocks before it serves one); kept, so it is really made.
  static void* volatile request = nullptr;
  request = std::malloc(64 * 1024);
  std::free(request);
  request = nullptr;
}

TTurnQueue& TTurnQueue::Gui() {
  static TTurnQueue queue;
  return queue;
}

void TTurnQueue::Put(TSlices& slices, const void* owner, std::function<void()> slice) {
  auto it = std::find_if(slices.begin(), slices.end(), [owner](const auto& s) { return s.first == owner; });
  if (it != slices.end())
    it->second = std::move(slice);
  else
    slices.emplace_back(owner, std::move(slice));
}

void TTurnQueue::Request(const void* owner, std::function<void()> slice) {
  Put(fSlices, owner, std::move(slice));
  Arm();
}

void TTurnQueue::RequestSpare(const void* owner, std::function<void()> slice) {
  Put(fSpare, owner, std::move(slice));
  Arm();
}

void TTurnQueue::Cancel(const void* owner) {
  for (TSlices* slices : {&fSlices, &fSpare})
    slices->erase(std::remove_if(slices->begin(), slices->end(), [owner](const auto& s) { return s.first == owner; }),
                  slices->end());
}

bool TTurnQueue::Waiting(const void* owner) const {
  auto has = [owner](const TSlices& slices) {
    return std::any_of(slices.begin(), slices.end(), [owner](const auto& s) { return s.first == owner; });
  };
  return has(fSlices) || has(fSpare);
}

void TTurnQueue::Arm() {
  if (fSlices.empty() && fSpare.empty()) return;
  if (!fTimer) {
    fTimer = new QTimer(QCoreApplication::instance());
    fTimer->setSingleShot(true);
    // A timer of zero time, not a queued call: queued calls posted while
    // the queue is being worked off would all run in that same pass.
    fTimer->setInterval(0);
    QObject::connect(fTimer, &QTimer::timeout, [this] { RunOne(); });
  }
  if (!fTimer->isActive()) fTimer->start();
}

void TTurnQueue::RunOne() {
  TSlices& from = fSlices.empty() ? fSpare : fSlices;
  if (from.empty()) return;
  // The window system's events (a new window's exposure and first paint,
  // input) are handled later in this same pass of the loop: a slice run now
  // would add its time to theirs, and one run in the next pass's timers
  // would follow them before any other timer. The slice is armed again from
  // a posted call, which runs after them. It waits once, no more, so that a
  // stream of input cannot hold it off. (One queue, on the GUI thread.)
  static bool yielded = false;
  if (!yielded && QWindowSystemInterface::windowSystemEventsQueued() > 0) {
    yielded = true;
    QMetaObject::invokeMethod(fTimer, [this] { Arm(); }, Qt::QueuedConnection);
    return;
  }
  yielded = false;
  // Taken off first: the slice may ask again or cancel others.
  std::function<void()> slice = std::move(from.front().second);
  from.pop_front();
  slice();
  Arm();
}
