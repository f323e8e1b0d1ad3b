// TBrowserServer: single rows of a project's link summary (BM.dat) and
// navigation history (Nav.dat).
//
// BM.dat keeps a bookmark's id, last-change time (UTC) and URL in columns
// and the rest in its "Blob"; the "URL" index compares exactly, letter case
// included, so one URL has at most one row. Nav.dat keeps an entry's id,
// user and session counter in columns; an entry never changes once written
// (only the repair of negative seconds rewrites it).
//
// The readers work on the row the caller's table stands on. The writers
// report a failed post (thread's error set) by returning false; the record
// then keeps the id it had, and nothing is noted in the journal or broadcast.
#include <algorithm>
#include <mutex>

#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"
#include "server/BookmarkStore.h"
#include "server/RecordBlobs.h"
#include "server/TableFields.h"

namespace {

}  // namespace

// ---------------------------------------------------------------------------
// Readers

bool TBookmarkStore::ReadBookmarkRow(TDWDataSet* table, TEnumBookmark& bookmark) {
  const bool ok = LoadTableBlob(table->GetFieldValue("Blob").AsString(), bookmark, NowUTC());
  bookmark.Id = IntField(table, "BookmarkId");
  bookmark.LastModified = table->GetFieldValue("LastModified").AsFloat();
  bookmark.Url = table->GetFieldValue("URL").AsString();
  return ok;
}

bool TBookmarkStore::ReadNavRow(TDWDataSet* table, TEnumUrl& entry) {
  const bool ok = LoadTableBlob(table->GetFieldValue("Blob").AsString(), entry);
  entry.Id = IntField(table, "Id");
  entry.UserId = static_cast<uint16_t>(IntField(table, "UserId"));
  entry.SessionNo = static_cast<uint16_t>(IntField(table, "SessionId"));
  return ok;
}

// ---------------------------------------------------------------------------
// Navigation entries

bool TBookmarkStore::AppendNavEntry(TDWDataSet* table, TEnumUrl& entry) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  table->Append();
  if (!Editable(table)) return false;
  table->SetFieldValue("Id", 0);  // the engine gives the next id
  table->SetFieldValue("UserId", static_cast<int>(entry.UserId));
  table->SetFieldValue("SessionId", static_cast<int>(entry.SessionNo));
  table->SetFieldValue("Blob", TableBlobOf(entry));
  if (!PostRecord(table)) return false;
  entry.Id = IntField(table, "Id");
  return true;
}

// ---------------------------------------------------------------------------
// Bookmarks

bool TBookmarkStore::GetBookmark(int32_t projectId, int32_t bookmarkId, TEnumBookmark& bookmark) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Bookmarks, projectId);
  if (!t) return false;
  t->SetIndexFieldNames("BookmarkId");
  return t->FindKey({bookmarkId}) && ReadBookmarkRow(t.Get(), bookmark);
}

bool TBookmarkStore::GetBookmarkByUrl(int32_t projectId, const std::string& url, TEnumBookmark& bookmark) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Bookmarks, projectId);
  if (!t) return false;
  t->SetIndexFieldNames("URL");
  return t->FindKey({url}) && ReadBookmarkRow(t.Get(), bookmark);
}

bool TBookmarkStore::StoreBookmark(TDWDataSet* table, int32_t projectId, bool& appended, bool broadcast,
                                   TEnumBookmark& bookmark) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  appended = false;
  TTableHold own;
  if (!table) {
    own = Table(TServerTable::Bookmarks, projectId);
    if (!own) return false;
    table = own.Get();
  }
  // The caller's table keeps the index it had: a walk over it goes on.
  const std::string callerIndex = table->IndexFieldNames();
  table->SetIndexFieldNames("BookmarkId");
  appended = bookmark.Id == 0 || !table->FindKey({bookmark.Id});
  const bool stored = PostBookmarkRow(table, projectId, appended, broadcast, bookmark);
  if (!callerIndex.empty() && callerIndex != "BookmarkId") table->SetIndexFieldNames(callerIndex);
  return stored;
}

bool TBookmarkStore::PostBookmarkRow(TDWDataSet* table, int32_t projectId, bool append, bool broadcast,
                                     TEnumBookmark& bookmark) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (append)
    table->Append();
  else
    table->Edit();
  if (!Editable(table)) return false;
  table->SetFieldValue("BookmarkId", bookmark.Id);
  table->SetFieldValue("LastModified", TVariant::DateTime(bookmark.LastModified));
  table->SetFieldValue("URL", bookmark.Url);
  table->SetFieldValue("Blob", TableBlobOf(bookmark));
  if (!PostRecord(table)) return false;
  if (append) bookmark.Id = IntField(table, "BookmarkId");
  if (Journal) Journal->NoteId(jkBookmark, projectId, 0, bookmark.Id);
  if (broadcast) Broadcast(bkBookmarks, projectId, RecordText(bookmark), append ? ccAdd : ccUpdate);
  return true;
}

bool TBookmarkStore::SaveBookmark(int32_t projectId, TEnumBookmark& bookmark, bool broadcast) {
  bool appended = false;
  return StoreBookmark(nullptr, projectId, appended, broadcast, bookmark);
}

double TBookmarkStore::ChangeStamp(int32_t projectId, const std::vector<int32_t>& ids) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  double stamp = Clock.Utc();
  for (int32_t id : ids) {
    TEnumBookmark bookmark;
    if (GetBookmark(projectId, id, bookmark)) stamp = std::max(stamp, Clock.UtcAfter(bookmark.LastModified));
  }
  return stamp;
}
