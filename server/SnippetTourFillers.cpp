// TBrowserServer: the fill routines of the snippet and tour streams.
//
// Snippets are walked by id with the gaps of deleted rows (the common
// id-range walk); filter bit 0x01 keeps only deleted-pending snippets, bit
// 0x02 sends each without its text. Tours are walked by id in steps of the
// stream's batch (5); a deleted-only stream (flags bit 0) takes only tours
// marked deleted. Each step resumes after the last tour id it read, so a
// tour deleted between two steps never shifts the walk.
#include <mutex>

#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "server/AsyncStreams.h"
#include "server/CategoryTransfers.h"
#include "server/ContentStore.h"

namespace {

constexpr uint8_t kOnlyDeletedPending = 0x01, kWithoutText = 0x02;

}  // namespace

bool TCategoryTransfers::FillSnippets(TAsyncEnumSnippets& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Snippets, stream.ObjectId);
  if (!t) return false;
  t->SetIndexFieldNames("SnippetId");
  const uint8_t filter = stream.Cache.OnlyFlagged;
  stream.WalkRows(*t.Get(), "SnippetId", [&](int32_t) {
    TEnumSnippet snippet;
    if (!ContentStore().ReadSnippetRow(t.Get(), snippet)) return false;
    if ((filter & kOnlyDeletedPending) != 0 && (snippet.Flags & sfDeletedPending) == 0) return false;
    if ((filter & kWithoutText) != 0) snippet.Content.clear();
    // The table form has no project: the record names the one it is in.
    snippet.ProjectId = stream.ObjectId;
    stream.Batch->AddCopy(snippet);
    return true;
  });
  return true;
}

bool TCategoryTransfers::FillTours(TAsyncEnumTours& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Tours, stream.ObjectId);
  if (!t) return false;
  t->SetIndexFieldNames("TourId");
  const bool deletedOnly = (stream.Flags & 0x01) != 0;
  const int32_t rows = t->RecordCount();
  int32_t position = FirstRowAbove(*t.Get(), "TourId", stream.LastTourId);
  for (int32_t taken = 0; taken < stream.BatchSize && position <= rows; ++position) {
    if (!t->SetRecNo(position)) break;
    ++stream.Cursor;
    stream.LastTourId = static_cast<int32_t>(t->GetFieldValue("TourId").AsInteger());
    TEnumTour tour;
    if (!ContentStore().ReadTourRow(t.Get(), tour)) continue;
    if (deletedOnly && !tour.IsDeleted()) continue;
    stream.Batch->AddCopy(tour);
    ++taken;
  }
  stream.RowsRemain = position <= rows;
  return true;
}
