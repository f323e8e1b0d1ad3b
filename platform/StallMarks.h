// What the watched thread (the GUI thread, with the switch "l") is running
// right now, for the stall watchdog (core/StallWatchdog.h): each dispatch
// (an event handed to its receiver, a message to its target's procedure, a
// hub event to a handler) holds a mark while it runs, and the watchdog's
// own thread reads the marks when the watched thread stands still.
//
// A mark is a kind, a name and a number, e.g. ("hub", "TFindWordForm",
// 0x1A5). The texts must live as long as the program: string literals,
// a Qt class name from its meta-object, or a name made lasting by
// LastingName. Marks nest up to kStallMarkDepth deep (deeper ones count
// but are not kept). Reading them from another thread is safe but not a
// snapshot: a mark may change while it is read, which at worst names the
// dispatch that came next.
//
// On any other thread, and while nothing is watched, a mark costs one test
// of a thread-local flag.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kStallMarkDepth = 8;

namespace stallmarks_detail {
// Whether the calling thread is the watched one.
inline thread_local bool tWatched = false;
void Push(const char* kind, const char* name, int64_t number);
void Pop();
}  // namespace stallmarks_detail

// Makes the calling thread the watched one (on) or no thread (off).
void WatchStallMarks(bool on);
// Whether the calling thread is watched (a mark it makes is kept).
inline bool StallMarksWatched() { return stallmarks_detail::tWatched; }

// Holds a mark for its lifetime, when the calling thread is watched.
class TStallMark {
 public:
  TStallMark(const char* kind, const char* name, int64_t number) : fHeld(stallmarks_detail::tWatched) {
    if (fHeld) stallmarks_detail::Push(kind, name, number);
  }
  ~TStallMark() {
    if (fHeld) stallmarks_detail::Pop();
  }
  TStallMark(const TStallMark&) = delete;
  TStallMark& operator=(const TStallMark&) = delete;

 private:
  bool fHeld;
};

// The watched thread's marks, outermost first: "event Timer to QTimer >
// hub $1A5 TFindWordForm"; empty when it runs none. From any thread.
std::string StallMarksText();

// A copy of `name` that lives as long as the program, one per distinct
// text (for names held by objects that may go while a mark names them).
const char* LastingName(const std::string& name);
