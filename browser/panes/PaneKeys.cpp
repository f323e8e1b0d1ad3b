/*
 * Watches the views of two panes for a plain Delete key, gathers the ids of the selected rows and
 * hands them to the functions that ask and send. The constructor installs the event filter and the
 * destructor removes it, so both views must still exist when this object goes.
 */
#include "browser/panes/PaneKeys.h"

#include <QKeyEvent>
#include <vector>

#include "browser/panes/PaneDeleteKeys.h"
#include "browser/panes/ProjectPanes.h"
#include "rpc/BrowserClient.h"

void ExpandAllGroups(TReportView& view, int tag) {
  if (tag != 0)
    view.expandAll();
  else
    view.collapseAll();
}

TPaneKeys::TPaneKeys(TProjectPanes& panes, TBrowserClient& client, std::function<int32_t()> openProject)
    : fPanes(panes), fClient(client), fOpenProject(std::move(openProject)) {
  fPanes.Bookmarks().View()->installEventFilter(this);
  fPanes.Navigation().View()->installEventFilter(this);
}

TPaneKeys::~TPaneKeys() {
  fPanes.Bookmarks().View()->removeEventFilter(this);
  fPanes.Navigation().View()->removeEventFilter(this);
}

bool TPaneKeys::eventFilter(QObject* watched, QEvent* event) {
  // Delete with a modifier, such as Shift+Delete, is left to the view.
  if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete ||
      static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier)
    return QObject::eventFilter(watched, event);
  std::vector<int32_t> ids;
  if (watched == fPanes.Bookmarks().View()) {
    for (const TEnumBookmark* b : fPanes.Bookmarks().GetSelectedList()) ids.push_back(b->Id);
    MarkBookmarksForDeletion(fClient, fOpenProject(), ids);
    // The key is consumed even if nothing was selected or the user cancelled, so the view never
    // handles it as well.
    return true;
  }
  if (watched == fPanes.Navigation().View()) {
    for (const TEnumUrl* visit : fPanes.Navigation().GetSelectedList()) ids.push_back(visit->Id);
    DeleteNavigationUrls(fClient, fOpenProject(), ids, fClient.IsAdministrator());
    return true;
  }
  return QObject::eventFilter(watched, event);
}
