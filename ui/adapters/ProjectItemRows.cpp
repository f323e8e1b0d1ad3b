/*
 * Keeps, beside the report model, a map from each row's record pointer to its list and typed
 * variant. The model deals in bare pointers; when it asks for a text, key or icon, Aim finds the
 * pointer in the map and turns the one shared cursor to it. Adding and removing go through the
 * methods here so that map and model stay in step, except that NoteRow lets a long load fill the
 * map first.
 */
#include "ui/adapters/ProjectItemRows.h"

#include <algorithm>
#include <utility>

#include "core/records/BannedUrls.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/ForumPosts.h"
#include "core/records/ToDoListItem.h"
#include "ui/adapters/TurnQueue.h"

TProjectItemRows::TProjectItemRows(TReportView* view, THooks* hub, TClientCategories* categories,
                                   const TEnumUsers* users)
    : TReportAdapter(view, hub), fCursor(categories, users) {
  // Aim hands Users to the cursor every time, so the list must be stored here as well or the first
  // Aim would replace it.
  Users = users;
}

// The pointer must really be of the list's class: the casts from void are unchecked, and later
// reads through the cursor trust the type chosen here.
TProjectRecord TProjectItemRows::RecordOf(TItemList list, const void* rec) {
  switch (list) {
    case ilSnippets: return static_cast<const TEnumSnippet*>(rec);
    case ilResources: return static_cast<const TEnumResource*>(rec);
    case ilBookmarks: return static_cast<const TEnumBookmark*>(rec);
    case ilForumPosts: return static_cast<const TForumPost*>(rec);
    case ilBanned: return static_cast<const TBannedURL*>(rec);
    case ilTours: return static_cast<const TEnumTour*>(rec);
    case ilTasks: return static_cast<const TToDoListItem*>(rec);
    default: return {};
  }
}

// The row is noted before the model hears of it, because filter, sort key and texts look it up
// through Aim, and an unnoted record would be treated as no row.
void TProjectItemRows::AddRow(TItemList list, const void* rec) {
  NoteRow(list, rec);
  Model().AddItem(rec);
}

// A record that is no row is ignored, so a delete notice for an unknown or already removed record
// does nothing.
void TProjectItemRows::RemoveRow(const void* rec) {
  if (fRows.erase(rec)) Model().RemoveItem(rec);
}

void TProjectItemRows::RemoveList(TItemList list) {
  if (fRows.empty()) return;
  // Every row from this list (a window letting go of a project's bookmarks):
  // the model empties at once and the rows' memory goes on spare turns,
  // rather than a hundred thousand removals one by one.
  if (std::all_of(fRows.begin(), fRows.end(), [list](const auto& row) { return row.second.first == list; })) {
    Model().RemoveAll();
    // The exchange leaves fRows empty at once, so new rows can be added while the old map is still
    // being freed.
    ReleaseInTurns(std::exchange(fRows, {}), 2048);
    return;
  }
  for (auto it = fRows.begin(); it != fRows.end();) {
    if (it->second.first == list) {
      Model().RemoveItem(it->first);
      // Erasing returns the next position, which keeps the loop valid while it removes entries.
      it = fRows.erase(it);
    } else {
      ++it;
    }
  }
}

void TProjectItemRows::RemoveAllRows() {
  Model().RemoveAll();
  fRows.clear();
}

void TProjectItemRows::Cleared() {
  TReportAdapter::Cleared();
  fRows.clear();
}

// On false the two outputs are left untouched, so callers must not read them then.
bool TProjectItemRows::RowOf(const void* rec, TItemList& list, TProjectRecord& record) const {
  auto it = fRows.find(rec);
  if (it == fRows.end()) return false;
  list = it->second.first;
  record = it->second.second;
  return true;
}

// Const only because the cursor is mutable. Its answers hold until the next Aim: a caller that
// compares two records must take the first one's values before aiming at the second.
bool TProjectItemRows::Aim(const void* rec) const {
  auto it = fRows.find(rec);
  if (it == fRows.end()) return false;
  fCursor.Record = it->second.second;
  fCursor.SetUsers(Users);  // the owner may hand the list over later
  return true;
}

// The order is that of the hash map, not of the view. The callback must not add or remove rows,
// since that could invalidate the running iteration.
void TProjectItemRows::ForEachRecord(const std::function<void(const void*)>& fn) const {
  for (const auto& [rec, row] : fRows) fn(rec);
}

void TProjectItemRows::DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const {
  if (field == 0 && Aim(rec)) fCursor.DrawIcon(IconKindMode(), painter, rect.topLeft());
}
