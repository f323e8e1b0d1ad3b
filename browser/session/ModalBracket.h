// Brackets a modal run of the window (BeginModal, then EndModal on every way
// out), so the session's inactivity rules leave a user alone while a dialog
// of the window is up. A window without a session brackets nothing.
#pragma once

#include "browser/session/SessionPorts.h"

class TModalBracket {
 public:
  explicit TModalBracket(ISessionWindow* window) : fWindow(window) {
    if (fWindow) fWindow->BeginModal();
  }
  ~TModalBracket() {
    if (fWindow) fWindow->EndModal();
  }
  TModalBracket(const TModalBracket&) = delete;
  TModalBracket& operator=(const TModalBracket&) = delete;

 private:
  ISessionWindow* fWindow;
};
