// The main window's side of the server console: one console per logon, made
// on the first "Server Status" request without an owner (a window of its
// own on the taskbar), shown on every request, and freed at log-off and when
// the main window goes (its views leave the client's lists first). GUI
// thread only.
#pragma once

#include <QPointer>

class IMainWindow;
class TServerForm;

class TServerConsolePort {
 public:
  explicit TServerConsolePort(IMainWindow& window);
  ~TServerConsolePort();

  // Makes the console once and shows it, brought to the front; null while
  // the window has no client.
  TServerForm* Show();
  TServerForm* Form() const;
  // Log-off and the main window's close: the console's views detach from the
  // client's lists, then the console goes.
  void Release();

 private:
  IMainWindow& fWindow;
  QPointer<TServerForm> fForm;
};
