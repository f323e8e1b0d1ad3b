/*
 * Looks up one bookmark row and stores it back through the same open table. A successful search
 * remembers the id of the row it left current, and Store uses that id to decide between editing in
 * place and the store's general path. Find or FindById therefore comes before Store on the same
 * object.
 */
#include "server/BookmarkRowEdit.h"

#include "core/records/EnumBookmarks.h"
#include "server/BookmarkStore.h"
#include "storage/TableValue.h"

// Members are built in declaration order: the lock is taken before the table is opened, and
// released after the table hold is gone.
TBookmarkRowEdit::TBookmarkRowEdit(TBookmarkStore& store, int32_t projectId)
    : fStore(store), fGuard(store.ServerLock()), fProjectId(projectId),
      fTable(store.Table(TServerTable::Bookmarks, projectId)) {}

bool TBookmarkRowEdit::Find(int32_t id, const std::string& url, TEnumBookmark& row) {
  return (id > 0 && FindBy("BookmarkId", TVariant(id), row)) || FindBy("URL", TVariant(url), row);
}

bool TBookmarkRowEdit::FindById(int32_t id, TEnumBookmark& row) { return FindBy("BookmarkId", TVariant(id), row); }

bool TBookmarkRowEdit::FindBy(const char* index, const TVariant& key, TEnumBookmark& row) {
  // Cleared first, so a failed search cannot leave Store with the id of an earlier row.
  fFoundId = 0;
  if (!fTable) return false;
  fTable->SetIndexFieldNames(index);
  if (!fTable->FindKey({key}) || !fStore.ReadBookmarkRow(fTable.Get(), row)) return false;
  fFoundId = row.Id;
  return true;
}

bool TBookmarkRowEdit::Store(TEnumBookmark& row, bool broadcast, bool& appended) {
  if (!fTable) return fStore.StoreBookmark(nullptr, fProjectId, appended, broadcast, row);
  // The row Find left current is edited where it stands; a row of another id,
  // none found, or a cursor moved since takes the general path (by id).
  if (fFoundId > 0 && row.Id == fFoundId && fTable->GetFieldValue("BookmarkId").AsInteger() == fFoundId) {
    appended = false;
    return fStore.PostBookmarkRow(fTable.Get(), fProjectId, false, broadcast, row);
  }
  return fStore.StoreBookmark(fTable.Get(), fProjectId, appended, broadcast, row);
}
