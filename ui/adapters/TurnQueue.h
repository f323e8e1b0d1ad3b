// TTurnQueue: sliced work of many owners (report models laying out or
// filling large lists, the project panes, the project switch's releases)
// that runs one slice per turn of the event loop across all of them, in the
// order asked for. Each owner's own timer would fire in the same pass as
// the others' and their slices would add up to one long stall; here input
// and other timers always come between two slices.
//
// An owner (any address it is known by) has at most one slice waiting: a
// second request before it ran replaces the slice and keeps the place. An
// owner that goes away, or drops its work, cancels. Work that nobody waits
// for (freeing what a closed project held) asks for a spare turn: it runs
// only when no other slice waits. GUI thread only.
#pragma once

#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

class TTurnQueue {
 public:
  // The GUI thread's queue.
  static TTurnQueue& Gui();

  void Request(const void* owner, std::function<void()> slice);
  void RequestSpare(const void* owner, std::function<void()> slice);
  void Cancel(const void* owner);
  bool Waiting(const void* owner) const;

 private:
  void RunOne();
  void Arm();

  using TSlices = std::deque<std::pair<const void*, std::function<void()>>>;
  static void Put(TSlices& slices, const void* owner, std::function<void()> slice);

  TSlices fSlices, fSpare;
  // Made on first use, a child of the application: it goes with it.
  QPointer<QTimer> fTimer;
};
