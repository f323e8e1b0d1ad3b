/*
 * Builds the category menu's model from a project's category list, sends the category change of a
 * selection, and disables the menu entry that would change nothing. ChangeItemsCategory gathers
 * the ids with AppendPackedId into one byte string, so a single request carries them all.
 * GreyCategoryOfSelection works on a QMenu and not on the model, so it needs the menu's actions to
 * exist, or to be filled in as a level opens.
 */
#include "browser/chrome/CategoryMenu.h"

#include <fmt/format.h>

#include <QAction>
#include <QMenu>

#include <cstring>

#include "core/records/ProjectCategories.h"
#include "rpc/BrowserClientIntf.h"

void BuildCategoryMenu(TMenuModelItem& menu, const TProjectCategories& categories, const TMenuModelClick& onClick) {
  menu.Items.clear();
  // Names and ids are copied out while the list is locked, so that the menu can be built after the
  // unlock without touching the records.
  std::vector<std::pair<std::string, int32_t>> names;
  categories.Lock();
  names.reserve(static_cast<size_t>(categories.Count()));
  for (int i = 0; i < categories.Count(); ++i) {
    const TProjectCategoryRec* rec = categories.GetItem(i);
    if (rec->Id > 1) names.emplace_back(rec->Name, rec->Id);
  }
  categories.Unlock();
  AddNamesByLevel(menu, std::move(names), onClick);

  TMenuModelItem separator;
  separator.Caption = "-";
  menu.Items.push_back(std::move(separator));
  TMenuModelItem newCategory;
  newCategory.Caption = kNewCategoryCaption;
  newCategory.Tag = -1;
  newCategory.ImageIndex = kNewCategoryImage;
  newCategory.OnClick = onClick;
  menu.Items.push_back(std::move(newCategory));
}

bool ChangeItemsCategory(IBrowserClient& client, TCategorisedKind kind, int32_t projectId,
                         const std::vector<TCategorisedItem>& items, int32_t categoryId,
                         const std::string& categoryName) {
  std::string ids;
  for (const TCategorisedItem& item : items) {
    // For category 5, the items 10 (in 5), 11 (in 2) and 12 (in 7) leave 11 and 12 to be sent, 8
    // bytes in all.
    if (item.CategoryId == categoryId) continue;
    AppendPackedId(ids, item.Id);
  }
  if (ids.empty()) return false;
  switch (kind) {
    case TCategorisedKind::Bookmarks:
      client.BookmarkChangeCategory(projectId, categoryId, ids, categoryName);
      break;
    case TCategorisedKind::Snippets:
      client.SnippetChangeCategory(projectId, categoryId, ids, categoryName);
      break;
    case TCategorisedKind::Resources:
      client.ResourceChangeCategory(projectId, categoryId, ids, categoryName);
      break;
  }
  return true;
}

void GreyCategoryOfSelection(QMenu& menu, const std::vector<int32_t>& categoryIds) {
  if (categoryIds.empty()) return;
  for (int32_t id : categoryIds)
    if (id != categoryIds.front()) return;
  for (QAction* item : menu.actions()) {
    QMenu* level = item->menu();
    // A level not filled yet is greyed once its fill has run as it shows.
    if (level && level->actions().isEmpty()) {
      // Qt runs slots in the order they were connected, so a fill connected earlier has added the
      // entries by then. The ids are captured by copy because the caller's list may be gone when
      // the level opens.
      QObject::connect(
          level, &QMenu::aboutToShow, level, [level, categoryIds] { GreyCategoryOfSelection(*level, categoryIds); },
          Qt::SingleShotConnection);
    } else if (level) {
      GreyCategoryOfSelection(*level, categoryIds);
    } else if (!item->isSeparator() && item->data().toLongLong() == categoryIds.front()) {
      item->setEnabled(false);
      item->setStatusTip(QStringLiteral("The selection is in this category already"));
    }
  }
}

void AppendPackedId(std::string& ids, int32_t id) {
  char bytes[sizeof id];
  std::memcpy(bytes, &id, sizeof bytes);
  // The length is passed because an id's bytes can be zeros, which would end a C string early.
  ids.append(bytes, sizeof bytes);
}

std::string PaneCaption(TCountedPane pane, int rows) {
  const char* name = "";
  switch (pane) {
    case TCountedPane::NavigationHistory: name = "Navigation History"; break;
    case TCountedPane::ProjectBookmarks: name = "Project Bookmarks"; break;
    case TCountedPane::Scrapbook: name = "My Scrapbook"; break;
    case TCountedPane::LinkSummary: name = "Link Summary"; break;
    case TCountedPane::Resources: name = "Project Resources"; break;
    case TCountedPane::Snippets: name = "Project Snippets"; break;
  }
  return fmt::format("{} [{}]", name, rows);
}
