/*
 * Finds menu items by their Qt object names and sets their enabled or visible flags from a state
 * worked out beforehand.
 */
#include "browser/viewer/PagePopupItems.h"

#include <QAction>
#include <QMenu>

void ApplyPagePopupState(QMenu& menu, const TPagePopupState& state) {
  // A default state has its flags false: applying it would disable the link items and hide the
  // bookmark and background ones.
  if (!state.Applies) return;
  static const char* const kLinkItems[] = {"miOpenNewWindow", "miSendNewWindow", "miCopyLink", "miAddBookmark",
                                           "miAddScrapbook",  "miBlockUrl",      "miAddToTour",
                                           "miContextAddToDoItem"};
  // Only the menu's direct actions are walked, so an item inside a submenu keeps its state.
  for (QAction* item : menu.actions()) {
    const QString name = item->objectName();
    for (const char* link : kLinkItems)
      if (name == QLatin1String(link)) item->setEnabled(state.LinkItems);
    if (name == QLatin1String("miBookmarkProperties")) item->setVisible(state.EditBookmarkVisible);
    if (name == QLatin1String("miSaveTargetResource")) item->setEnabled(state.NonMailtoLinkItem);
    if (name == QLatin1String("miSaveSnippets")) item->setEnabled(state.SaveSnippets);
    if (name == QLatin1String("miContextSaveBackground")) item->setVisible(state.SaveBackgroundVisible);
  }
}
