// The main window's side of the Project Manager: the one window of a
// logon, made on first use with the main window as owner, shown again
// after that, and freed at log-off or when the main window closes.
//
// When the window closes with a folder for a new project, the main window
// is asked (message 0x0806, posted) to start a new project there.
// GUI thread only.
#pragma once

#include <QPointer>
#include <string>

class IMainWindow;
class TProjectsForm;

class TProjectsWindowPort {
 public:
  explicit TProjectsWindowPort(IMainWindow& window);
  ~TProjectsWindowPort();

  // "miProjectSelectProjectClick" shows the window; false for another name.
  bool Command(const std::string& handler);
  // Makes the window when there is none (and a logon to show), shows it
  // and brings it to the front. Null when it cannot be made.
  TProjectsForm* Show();
  // The toolbar's project search: the running search's results, else a new search.
  void ProjectSearch();
  // Empties the window's lists and frees it (log-off, closing).
  void Release();
  TProjectsForm* Form() const;

 private:
  void Closed();

  IMainWindow& fWindow;
  QPointer<TProjectsForm> fForm;
};
