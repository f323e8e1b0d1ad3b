/*
 * Lends the window's menu bar to an editor by swapping the QActions and the right corner widget.
 * Use remembers the window's own items and corner, and RestoreOwn puts them back; the QPointers
 * notice when an item, a corner or the editor's menu is destroyed in between.
 */
#include "browser/window/DocumentMenuBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QToolButton>

TDocumentMenuBar::~TDocumentMenuBar() { delete fEditorCorner.data(); }

bool TDocumentMenuBar::Use(QMenuBar* editorMenu) {
  // A destroyed editor leaves fShown null, so a null menu counts as no change only when no own
  // items are waiting to be restored.
  if (editorMenu == fShown.data() && (editorMenu || fOwnItems.isEmpty())) return false;
  // When going from one editor to another, this makes the items saved below the window's own, not
  // the first editor's.
  RestoreOwn();
  if (!editorMenu) return true;
  for (QAction* item : fBar.actions()) fOwnItems.append(item);
  for (QAction* item : fBar.actions()) fBar.removeAction(item);
  fBar.addActions(editorMenu->actions());
  // The editor's two right-hand items, on buttons of the window's bar.
  fOwnCorner = fBar.cornerWidget(Qt::TopRightCorner);
  if (fOwnCorner) fOwnCorner->hide();
  auto* corner = new QWidget;
  corner->setObjectName("documentMenuRight");
  auto* layout = new QHBoxLayout(corner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (QWidget* editorCorner = editorMenu->cornerWidget(Qt::TopRightCorner))
    for (auto* source : editorCorner->findChildren<QToolButton*>()) {
      auto* button = new QToolButton(corner);
      button->setObjectName(source->objectName());
      button->setAutoRaise(true);
      // Sharing the action keeps text, state and triggering with the editor.
      button->setDefaultAction(source->defaultAction());
      layout->addWidget(button);
    }
  fBar.setCornerWidget(corner, Qt::TopRightCorner);
  corner->show();
  fEditorCorner = corner;
  fShown = editorMenu;
  return true;
}

void TDocumentMenuBar::RestoreOwn() {
  if (fOwnItems.isEmpty() && !fEditorCorner) return;
  for (QAction* item : fBar.actions()) fBar.removeAction(item);
  for (const QPointer<QAction>& item : fOwnItems)
    if (item) fBar.addAction(item);
  fOwnItems.clear();
  delete fEditorCorner.data();
  fEditorCorner = nullptr;
  fBar.setCornerWidget(fOwnCorner, Qt::TopRightCorner);
  if (fOwnCorner) fOwnCorner->show();
  fOwnCorner = nullptr;
  fShown = nullptr;
}
