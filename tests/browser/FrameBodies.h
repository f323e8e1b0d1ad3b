// What tests ask of a host's frames: a frame by its title, and a frame's
// body as the "body" call answers it now.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>

#include "web/host/BrowserHost.h"

inline int FrameTitled(const IBrowserHost& host, const std::string& title) {
  for (const TFrameSnapshot& frame : host.Frames())
    if (frame.Title == title) return frame.Id;
  return 0;
}

// "" when the frame gives no answer within `ms`.
inline std::string FrameBody(IBrowserHost& host, int frameId, int ms = 10000) {
  std::string body;
  bool answered = false;
  host.CallFrame(frameId, "body", [&](bool, const std::string& text) { answered = true, body = text; });
  QElapsedTimer clock;
  clock.start();
  while (!answered && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return body;
}
