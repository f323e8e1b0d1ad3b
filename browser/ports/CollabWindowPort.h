// The main window's side of the collaboration window: made once at start-up
// without owner (its own taskbar button), shown from "Col&laboration..." and
// the status bar's collaboration area, hidden at log-off, freed when the
// main window goes. GUI thread only.
#pragma once

#include <QPointer>

class IMainWindow;
class TUserCollabForm;

class TCollabWindowPort {
 public:
  explicit TCollabWindowPort(IMainWindow& window);
  ~TCollabWindowPort();

  void Create();
  void Release();
  void Show();
  void Hide();
  // Other users' sessions with a project open, as the window counts them.
  int VisitorCount() const;
  // The window is the active one (the inactivity rule leaves the user alone).
  bool Active() const;
  TUserCollabForm* Form() const;

 private:
  IMainWindow& fWindow;
  QPointer<TUserCollabForm> fForm;
};
