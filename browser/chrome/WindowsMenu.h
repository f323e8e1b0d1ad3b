// The "&Windows" menu: one item per open tab, numbered in menu order with
// stable shortcuts. One routine numbers the items, whether a tab was added,
// removed or the menu is opening, so a shortcut never shifts: items from 1,
// Ctrl+1 to Ctrl+9, Ctrl+0 for the tenth, none from the eleventh.
//
// Items that stand for a tab hold the tab's key in their data; other items
// (snapshots and such) are left alone and not counted.
//
// GUI thread only.
#pragma once

#include <QFontMetrics>
#include <QKeySequence>
#include <QString>
#include <QVariant>
#include <functional>

class QAction;
class QMenu;

// What an item shows of its tab: the text, and the hint (a browser tab's URL).
struct TWindowItemText {
  QString Text;
  QString Hint;
};

// The text of a browser tab's item: its caption, or its URL while the
// caption is empty; the hint is the URL.
TWindowItemText BrowserTabItemText(const QString& caption, const QString& url);

// The shortcut of the item numbered `number` (from 1); none from 11 on.
QKeySequence WindowItemShortcut(int number);

// "&%d %s": the text trimmed, every "&" doubled, "(Empty)" when empty, and
// cut with an ellipsis to the width of 40 "X" in the menu's font.
QString WindowItemCaption(int number, const QString& text, const QFontMetrics& metrics);

// The data an item holds for its tab; invalid for items of no tab.
using TWindowItemSource = std::function<TWindowItemText(const QVariant& tab)>;

// Numbers and captions every tab item of the menu (the one routine).
void NumberWindowItems(QMenu& menu, const TWindowItemSource& source);

class TWindowsMenu {
 public:
  // Items are renumbered each time the menu opens; choosing one calls
  // `activate` with its tab.
  TWindowsMenu(QMenu& menu, TWindowItemSource source, std::function<void(const QVariant& tab)> activate);

  // Who answers an item's text and its choice (the view frame's side, once
  // the frame exists).
  void SetSource(TWindowItemSource source) { fSource = std::move(source); }
  void SetActivate(std::function<void(const QVariant& tab)> activate) { fActivate = std::move(activate); }

  // A tab was added or removed: the items follow, numbered again.
  QAction* AddTab(const QVariant& tab);
  void RemoveTab(const QVariant& tab);
  void Renumber();

  // "Spotkeeper Snapshots" and the snapshot options follow the open project.
  void SetSnapshotItems(QAction* snapshots, QAction* snapshotOptions);
  void SetProjectOpen(bool open);

 private:
  QMenu& fMenu;
  TWindowItemSource fSource;
  std::function<void(const QVariant&)> fActivate;
  QAction* fSnapshots = nullptr;
  QAction* fSnapshotOptions = nullptr;
};
