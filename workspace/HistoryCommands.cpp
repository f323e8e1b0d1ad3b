#include "workspace/HistoryCommands.h"

#include <QMenu>

#include "core/OKeywordStat.h"
#include "workspace/FHistory.h"
#include "workspace/TreeDropAdapters.h"

THistoryCommands::THistoryCommands(THistoryForm& form) : fForm(form) {
  menuHistoryTab = new QMenu(&form);
  menuBookmarks = new QMenu(&form);
  menuUrls = new QMenu(&form);
  menuHistory = new QMenu(&form);
  BuildHistoryTabMenu();
  BuildBookmarksMenu();
  BuildUrlsMenu();
  BuildHistoryMenu();
  WireControls();
  MakeDropTargets();
}

THistoryCommands::~THistoryCommands() = default;

// The menus read the project and the view at each popup: nothing to keep.
// The list's drops create bookmarks in the project of the navigation history.
void THistoryCommands::UrlsProjectChanged(int32_t projectId) {
  if (fListDrops) fListDrops->SetProjectId(projectId);
}

void THistoryCommands::ViewChanged() {}
