// The main window's menu bar while a document editor is the current tab:
// the editor's menus take the place of the window's own, and its "Full
// Screen" and "Close Doc" stand at the right end; the window's own menus
// and corner come back when another tab (or no editor) is current.
//
// The editor's menus stay the editor's: when the editor goes, its menus
// leave the bar with it. GUI thread only.
#pragma once

#include <QAction>
#include <QList>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

class TDocumentMenuBar {
 public:
  explicit TDocumentMenuBar(QMenuBar& bar) : fBar(bar) {}
  ~TDocumentMenuBar();

  // Shows the editor's menu (null: the window's own); true when the bar changed.
  bool Use(QMenuBar* editorMenu);
  QMenuBar* Shown() const { return fShown; }

 private:
  void RestoreOwn();

  QMenuBar& fBar;
  QPointer<QMenuBar> fShown;
  QList<QPointer<QAction>> fOwnItems;
  QPointer<QWidget> fOwnCorner;
  QPointer<QWidget> fEditorCorner;
};
