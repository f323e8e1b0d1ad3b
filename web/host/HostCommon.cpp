/*
 * Builds the command-state bits, finds the edges of the dialog count, hands the tree's events to
 * the listener in their order, and keeps load timeouts from expiring while they are held. The
 * timeout state is shared by the whole program: the number of holds now, and a count of changes
 * that a waiting load compares with its own mark.
 */
#include "web/host/HostCommon.h"

#include <algorithm>

uint8_t CommandStateOf(bool busy, bool canGoBack, bool canGoForward) {
  uint8_t state = busy ? kCmdBusy : kCmdIdle;
  if (canGoForward) state |= kCmdForward;
  if (canGoBack) state |= kCmdBack;
  return state;
}

int TModalCount::Change(int delta) {
  const int before = fCount;
  fCount = std::max(0, fCount + delta);
  // From 0, Change(2) returns 1, Change(-1) then 0, and another Change(-1) returns -1. One more
  // stays at 0 and returns 0.
  if ((before == 0) == (fCount == 0)) return 0;
  return fCount > 0 ? 1 : -1;
}

TContextInfo ContextInfoOf(const TFrameEvent& event) {
  TContextInfo info;
  info.FrameId = event.FrameId;
  info.LinkHref = event.ContextReport.Href;
  info.LinkText = event.ContextReport.Text;
  info.ImageSrc = event.ContextReport.Image;
  info.Area = event.ContextReport.Area;
  return info;
}

void DispatchFrameEvents(IBrowserHost& host, IBrowserHostListener& listener, std::vector<TFrameEvent>& events,
                         const std::weak_ptr<bool>& alive, const std::function<void(const TFrameEvent&)>& own) {
  for (TFrameEvent& event : events) {
    // Asked before each event, since the one before may have destroyed the host. The rest of the
    // list is then dropped, answers included.
    if (alive.expired()) return;
    switch (event.Kind) {
      case TFrameEvent::Created:
        listener.FrameCreated(host, event.Frame);
        break;
      case TFrameEvent::Changed:
        listener.FrameChanged(host, event.Frame);
        break;
      case TFrameEvent::Complete:
        listener.FrameComplete(host, event.Frame);
        break;
      case TFrameEvent::Removed:
        listener.FrameRemoved(host, event.FrameId);
        break;
      case TFrameEvent::Selection:
        listener.SelectionChanged(host);
        break;
      case TFrameEvent::Active:
        listener.ActiveFrameChanged(host, event.FrameId);
        break;
      case TFrameEvent::Answer:
        if (event.Callback) event.Callback(event.Ok, event.Text);
        break;
      case TFrameEvent::Picked:
        listener.PictureClicked(host, event.FrameId, event.Text);
        break;
      case TFrameEvent::Vacated:
      case TFrameEvent::Context:
        own(event);
        break;
    }
  }
}

namespace {
int gLoadTimeoutHolds = 0;      // GUI thread only
uint64_t gLoadTimeoutChanges = 0;  // every hold and release, so a mark sees a question came and went
}  // namespace

void HoldLoadTimeouts(int delta) {
  gLoadTimeoutHolds = std::max(0, gLoadTimeoutHolds + delta);
  ++gLoadTimeoutChanges;
}

bool LoadTimeoutsHeld() { return gLoadTimeoutHolds > 0; }

uint64_t LoadTimeoutMark() { return gLoadTimeoutChanges; }

bool LoadTimeoutExpires(uint64_t& mark) {
  // With mark 4, a hold and its release during the wait make the count 6. Nothing is held now, yet
  // the marks differ, so the mark becomes 6 and the load gets another wait; if that passes
  // undisturbed, it expires.
  if (!LoadTimeoutsHeld() && mark == gLoadTimeoutChanges) return true;
  mark = gLoadTimeoutChanges;
  return false;
}
