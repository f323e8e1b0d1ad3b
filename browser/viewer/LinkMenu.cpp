/*
 * Builds the menu, shows it at the mouse and returns the handler name stored in the chosen item;
 * running that handler is left to the caller.
 */
#include "browser/viewer/LinkMenu.h"

#include <QAction>
#include <QCursor>

#include "ui/controls/CCaptionPopupMenu.h"

std::string RunLinkMenu(QWidget* parent, const TLinkMenuPopup& popup) {
  TCaptionPopupMenu menu(parent);
  menu.setObjectName("menuLink");
  menu.SetMenuCaption("You are leaving a first time visited URL...");
  const std::pair<const char*, const char*> items[] = {
      {"&Continue Navigation", "miBrowserContinueNavClick"},
      {"&Add bookmark for current page to this Project...", "miBrowserSaveToProjectBookmarksClick"},
      {"&Bookmark current page in Scrapbook/Other Projects...", "miBrowserSaveToTemporaryBookmarksClick"},
      {"Ca&ncel Navigation", "miBrowserCancelClick"}};
  for (const auto& [caption, handler] : items) menu.addAction(QString::fromUtf8(caption))->setData(QString(handler));
  menu.EnsureCaptionItem();
  QAction* chosen = popup ? popup(menu, QCursor::pos()) : menu.exec(QCursor::pos());
  // The actions belong to the local menu, so the name is copied out before it goes. A chosen item
  // without data counts as no choice.
  return chosen && chosen->data().isValid() ? chosen->data().toString().toStdString() : std::string();
}
