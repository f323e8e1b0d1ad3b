// The right-click menus of the first page's panes, built from the menu
// table (PaneMenuTable.h): a right click on a pane opens its menu, whose
// opening runs the pane's popup handler (PaneMenuRules.h; the "Transfer to
// Category" and "Add to Tour" submenus rebuilt) before it shows; a chosen
// item runs its command (PaneCommands.h). A double click on a row opens
// it as "Open" does.
//
// Shortcuts act while the pane has the focus: the popup handler runs
// first, and an enabled, shown item takes the key; otherwise the key goes
// on (the Delete key to TPaneKeys).
//
// GUI thread only. The panes, client and operations outlive it.
#pragma once

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/panes/PaneCommands.h"
#include "browser/panes/PaneMenuRules.h"

class QAction;
class QMenu;
class QPoint;

class TPaneMenus : public QObject {
 public:
  explicit TPaneMenus(TPaneMenuDeps deps);
  ~TPaneMenus() override;

  QMenu* Menu(TPaneKind pane) const;
  // An item by its name ("miProjectBookmarksCopy"); null: none.
  QAction* Item(const std::string& name) const;
  // The operations the project commands call (null: none bound).
  void SetOperations(IPaneOperations* ops) { fDeps.Ops = ops; }
  TPaneMenuDeps& Deps() { return fDeps; }

  // The popup handler: the state of the pane's items and submenus now.
  void PrepareMenu(TPaneKind pane);
  // The pane's menu at a point of the screen.
  void Popup(TPaneKind pane, const QPoint& globalPos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  void AttachTo(TPaneKind pane, QWidget* widget);
  TPaneMenuState StateOf(TPaneKind pane) const;
  void FillCategories(TPaneKind pane, QMenu& menu);
  // The categories of the pane's selected items.
  std::vector<int32_t> SelectionCategories(TPaneKind pane) const;
  void FillTours(TPaneKind pane, QMenu& menu);
  // The pane's item taking the key, after its popup handler ran; null: none.
  QAction* KeyItem(TPaneKind pane, const QKeyCombination& key);
  bool ShiftHeld() const;

  TPaneMenuDeps fDeps;
  TPaneCommands fCommands{fDeps};
  std::map<TPaneKind, std::unique_ptr<QMenu>> fMenus;
  std::map<std::string, QAction*> fItems;
  std::map<QObject*, TPaneKind> fWatched;
};
