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
#include <memory>
#include <utility>

class TTurnQueue {
 public:
  // The GUI thread's queue.
  static TTurnQueue& Gui();

  void Request(const void* owner, std::function<void()> slice);
  void RequestSpare(const void* owner, std::function<void()> slice);
  void Cancel(const void* owner);
  bool Waiting(const void* owner) const;
  // No slice of any owner waits.
  bool Idle() const { return fSlices.empty() && fSpare.empty(); }

 private:
  void RunOne();
  void Arm();

  using TSlices = std::deque<std::pair<const void*, std::function<void()>>>;
  static void Put(TSlices& slices, const void* owner, std::function<void()> slice);

  TSlices fSlices, fSpare;
  // Made on first use, a child of the application: it goes with it.
  QPointer<QTimer> fTimer;
};

// Has the allocator merge the small blocks freed since the last call now:
// it does so on the next large request anyway, and after a long list was
// let go of at once that takes tens of milliseconds. Called after freeing a
// share of many small blocks, it keeps each share's cost small.
void MergeFreedBlocks();

// Lets go of a large container (a vector, a set) a part on each spare turn
// of the GUI thread's queue: freeing it at once would stand the loop still.
template <class C>
void ReleaseInTurns(C held, size_t perTurn = 8192) {
  if (held.empty()) return;
  auto box = std::make_shared<C>(std::move(held));
  struct TStep {
    static void Next(std::shared_ptr<C> box, size_t perTurn) {
      TTurnQueue::Gui().RequestSpare(box.get(), [box, perTurn] {
        for (size_t n = 0; n < perTurn && !box->empty(); ++n) {
          if constexpr (requires { box->pop_back(); }) box->pop_back();
          else box->erase(box->begin());
        }
        MergeFreedBlocks();
        if (!box->empty()) Next(box, perTurn);
      });
    }
  };
  TStep::Next(std::move(box), perTurn);
}
