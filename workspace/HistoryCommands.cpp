#include "workspace/HistoryCommands.h"

#include <QMenu>

#include "core/OKeywordStat.h"
#include "workspace/FHistory.h"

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
}

THistoryCommands::~THistoryCommands() = default;

// The menus read the project and the view at each popup: nothing to keep.
void THistoryCommands::UrlsProjectChanged(int32_t) {}

void THistoryCommands::ViewChanged() {}
