// What both hosts do alike around their frame tree: the command-state bits,
// the edges of the modal count, and passing the tree's events on to the
// listener.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "web/host/BrowserHost.h"
#include "web/host/FrameTree.h"

uint8_t CommandStateOf(bool busy, bool canGoBack, bool canGoForward);

// The number of a page's dialogs open at once, never below 0. Change
// returns +1 when it leaves 0, -1 when it comes back to 0, else 0: what
// the listener hears.
class TModalCount {
 public:
  int Change(int delta);
  int Count() const { return fCount; }

 private:
  int fCount = 0;
};

// The element under a right click, as the frame script reported it.
TContextInfo ContextInfoOf(const TFrameEvent& event);

// Passes the events to the listener, and calls answers, until `alive`
// expires (a listener may destroy the host). Vacated and Context events go
// to `own`: when a vacant place goes and when a menu shows is the host's
// decision.
void DispatchFrameEvents(IBrowserHost& host, IBrowserHostListener& listener, std::vector<TFrameEvent>& events,
                         const std::weak_ptr<bool>& alive, const std::function<void(const TFrameEvent&)>& own);
