// The main window's navigation, edit, page, window and help commands and
// the rules its menus follow as they open. It binds itself to the menu
// bar's handlers; handlers built elsewhere go to the fallback the window sets.
#pragma once

#include <functional>
#include <QPointer>
#include <map>
#include <string>

#include "browser/chrome/MenuPorts.h"

class QAction;
class QWidget;
class TMainMenu;

class TBrowserCommands {
 public:
  using TFallback = std::function<void(const std::string& handler)>;

  TBrowserCommands(TMainMenu& menu, IMenuFramePort& frame, IMenuWindowPort& window);

  // Handlers this class does not carry out (other windows and services).
  void SetFallback(TFallback fallback) { fFallback = std::move(fallback); }
  // Runs a handler of the menu table, the context and link menus, the Go
  // and URL menus; false when it went to the fallback.
  bool Run(const std::string& handler);
  bool Handles(const std::string& handler) const { return fCommands.count(handler) != 0; }

  // A press on a hot area of the status bar.
  enum class TStatusArea { Collaboration, Security, ClipPad };
  void StatusBarPress(TStatusArea area);

  // The resources pane's menu and Explorer-bar items; hiding it while it
  // shows moves to the project bookmarks first.
  void ShowResourcesPane(bool on);

  // The Edit menu follows the focused control (the screen's focus changes).
  void FocusChanged(QWidget* focus);

 private:
  void Bind();
  void MenuOpening(const std::string& handler);
  void EditCommand(int browserCommand);
  void FindNext();
  void LatestUpdatesAndFaq();
  void StepTab(int step);
  bool BrowserTabCurrent() const;

  TMainMenu& fMenu;
  IMenuFramePort& fFrame;
  IMenuWindowPort& fWindow;
  TFallback fFallback;
  std::map<std::string, std::function<void()>> fCommands;
  // The control the edit commands act on: the focused one, or the one that
  // had the focus before a menu took it.
  QWidget* EditTarget() const;
  QPointer<QWidget> fLastFocus;
};
