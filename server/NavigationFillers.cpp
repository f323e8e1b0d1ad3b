// TBrowserServer: the fill routines of the navigation-history stream and the
// blocked-URL stream, one step each under the server lock.
//
// Navigation entries never change once written, so a client is described by
// the highest id it holds: rows up to it are passed without being sent, every
// later row is sent, and the walk ends with the row that was the table's last
// when the stream started (later rows arrive as broadcasts). Ids missing
// between the rows walked go to the client as deleted ranges.
//
// The blocked-URL list is server-wide (BU.dat of object TContentStore::kBannedUrlObject) and
// walked by position in id order: every step resumes at the stream's cursor.
#include <mutex>

#include "core/records/BannedUrls.h"
#include "core/records/EnumURLs.h"
#include "server/AsyncStreams.h"
#include "server/BookmarkStore.h"
#include "server/ContentStore.h"
#include "server/NavigationStore.h"

bool TNavigationStore::FillUrls(TAsyncUrls& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Nav, stream.ObjectId);
  if (!t) return false;
  t->SetIndexFieldNames("Id");
  stream.Batch->MaxCount = t->RecordCount();  // the download's expected total, for progress
  stream.WalkRows(*t.Get(), "Id", [&](int32_t id) {
    if (id >= stream.LastId) stream.Done = true;  // the table's last row: nothing follows it
    if (id <= stream.Cache.CacheHigh) return false;  // the client holds it
    TEnumUrl entry;
    if (!BookmarkStore().ReadNavRow(t.Get(), entry)) return false;
    stream.Batch->AddCopy(entry);
    return true;
  });
  return true;
}

bool TNavigationStore::FillBannedUrls(TAsyncBannedUrls& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::BannedUrls, TContentStore::kBannedUrlObject);
  if (!t) return false;
  // One order for every step, whatever index another operation left selected.
  t->SetIndexFieldNames("Id");
  const int32_t rows = t->RecordCount();
  if (stream.Cursor == 0) {
    stream.FirstId = 1;
    if (rows > 0 && t->SetRecNo(rows)) {
      stream.LastId = static_cast<int32_t>(t->GetFieldValue("Id").AsInteger());
      if (t->SetRecNo(1)) stream.FirstId = static_cast<int32_t>(t->GetFieldValue("Id").AsInteger());
    }
  }
  for (int32_t taken = 0; taken < stream.BatchSize && stream.Cursor < rows;) {
    if (!t->SetRecNo(++stream.Cursor)) break;
    TBannedURL entry;
    if (!ContentStore().ReadBannedUrlRow(t.Get(), entry)) continue;
    if (stream.PendingDeletedOnly && !(entry.Flags & kBannedDeleted)) continue;
    stream.Batch->AddCopy(entry);
    ++taken;
  }
  stream.RowsRemain = stream.Cursor < rows;
  return true;
}
