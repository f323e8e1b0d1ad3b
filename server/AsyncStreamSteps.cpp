// The record-carrying step kinds: id range, cursor, list stream, single
// answer.
//
// Id-range walks resume after the last id they passed, not at a row number:
// rows deleted between two steps would otherwise shift the table under the
// cursor, so that a row is skipped and reported deleted while it exists.
#include "core/BinarySearch.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "core/records/Permissions.h"
#include "server/AsyncStreamSteps.h"
#include "server/OBrowserSClient.h"
#include "server/TableCache.h"

namespace {

// Row positions count from 1; a row that cannot be reached gives id 0.
int32_t RowId(TDWDataSet& table, const char* idField, int32_t position) {
  return table.SetRecNo(position) ? static_cast<int32_t>(table.GetFieldValue(idField).AsInteger()) : 0;
}

}  // namespace

// Needs rows in ascending id order. It searches for id + 1, in 64 bits so that INT32_MAX does not
// overflow. With ids 3, 5, 9 and id 5, the search for 6 stops at index 2, which is row 3 (id 9).
// When no id is higher the result is one past the last row, which WalkRows takes as the end.
int32_t FirstRowAbove(TDWDataSet& table, const char* idField, int32_t id) {
  int index;
  BinarySearch(0, table.RecordCount() - 1, index, [&](int i) {
    return CompareInt(RowId(table, idField, i + 1), static_cast<int64_t>(id) + 1);
  });
  return index + 1;
}

// ---------------------------------------------------------------------------
// The batch base

TAsyncBatchEnum::TAsyncBatchEnum(TBrowserSClient* session, const TStreamKind& kind, uint32_t handle, int32_t objectId)
    : TAsyncEnum(session, static_cast<int32_t>(handle), kind.Channel, kind.Key, objectId),
      BatchSize(kind.Batch),
      fKind(kind) {}

TServerCore& TAsyncBatchEnum::Server() const { return Session->Server(); }

// A chunk without records says nothing about record size, so it leaves BatchSize alone.
void TAsyncBatchEnum::SendChunk(bool first, bool more, const TChunk& chunk, bool adapt) {
  Send(scChunk | (first ? mcFirstChunk : 0) | (more ? mcMoreChunks : 0), chunk.Text);
  if (adapt && chunk.Records > 0) BatchSize = AdaptBatch(BatchSize, chunk.Text.size());
}

std::string ChunkText(TPermissions& list) {
  TMemoryStream s;
  list.SaveEntries(s);
  return s.TakeData();
}

std::string ChunkText(TPermissionGroups& list) {
  TMemoryStream s;
  list.SaveEntries(s);
  return s.TakeData();
}

std::string ChunkText(TPermUserGroups& list) {
  TMemoryStream s;
  list.SaveEntries(s);
  return s.TakeData();
}

// On failure the stream is finished: the callers return without sending a chunk.
bool TAsyncBatchEnum::FillSucceeded(const TChunk& chunk) {
  if (chunk.Ok) return true;
  SendFailure(LastErr());
  Done = true;
  return false;
}

// ---------------------------------------------------------------------------
// Id range

void TAsyncIdRangeEnum::Step() {
  if (Done || !Session) return;
  // Read before FillChunk, because the walk advances Cursor.
  const bool first = Cursor == 0;
  TChunk chunk = FillChunk();
  if (!FillSucceeded(chunk)) return;
  // Sent after the fill, since the first walk is what sets FirstId and LastId.
  if (first) SendHeader(fKind.Header);
  SendDeletedRanges();
  SendChunk(first, !Done, chunk);
}

// A CacheHigh below 1 means no cached range. A row modified exactly at Since counts as held.
bool TAsyncIdRangeEnum::ClientHoldsCurrent(int32_t id, double modified) const {
  return Cache.CacheHigh >= 1 && Cache.CacheLow <= id && id <= Cache.CacheHigh && modified <= Cache.Since;
}

// Gaps between ids become deleted ranges. For rows 3, 5, 9 the walk adds 4 to 4 and 6 to 8; with a
// CacheHigh of 12 the end adds 10 to 12. LastId is fixed in the first step and bounds the later
// ones.
void TAsyncIdRangeEnum::WalkRows(TDWDataSet& table, const char* idField, const std::function<bool(int32_t)>& take) {
  const int32_t rows = table.RecordCount();
  int32_t position = 1;
  if (Cursor == 0) {
    FirstId = 1;
    if (rows > 0) {
      FirstId = RowId(table, idField, 1);
      LastId = RowId(table, idField, rows);
      LastSeenId = FirstId;
    }
  } else {
    position = FirstRowAbove(table, idField, LastSeenId);
  }
  // Counts rows taken, not rows passed, so one step may run over many the client already holds. If
  // the batch fills on the last row, Done is set by the next step, which sends an empty final
  // chunk.
  for (int32_t taken = 0; taken < BatchSize; ++position) {
    if (position > rows || !table.SetRecNo(position)) {
      Done = true;
      break;
    }
    const auto id = static_cast<int32_t>(table.GetFieldValue(idField).AsInteger());
    if (id > LastId) {  // added after the start: the broadcasts bring it
      Done = true;
      break;
    }
    ++Cursor;
    AddRange(LastSeenId + 1, id - 1);
    LastSeenId = id;
    if (ClientHoldsCurrent(id, table.GetFieldValue("LastModified").AsFloat())) continue;
    if (take(id)) ++taken;
  }
  if (Done) AddRange(LastSeenId + 1, Cache.CacheHigh);
}

// Takes the bounds from the client's own cache and adds no range, so a missing source does not
// make its records look deleted.
void TAsyncIdRangeEnum::EndWithoutSource() {
  FirstId = Cache.CacheLow > 0 ? Cache.CacheLow : 1;
  LastId = Cache.CacheHigh;
  Done = true;
}

// ---------------------------------------------------------------------------
// Cursor

void TAsyncCursorEnum::Step() {
  if (Done || !Session) return;
  const bool first = Cursor == 0;
  TChunk chunk = FillChunk();
  if (!FillSucceeded(chunk)) return;
  // A Header of 0 marks a kind that sends none.
  if (first && fKind.Header != 0) SendHeader(fKind.Header);
  const bool more = MoreFollow(chunk);
  if (!more) Done = true;
  SendChunk(first, more, chunk, !FixedBatch);
}

// ---------------------------------------------------------------------------
// List stream and single answer

void TAsyncListStreamEnum::Step() {
  if (Done || !Session) return;
  const bool first = Cursor == 0;
  TChunk chunk;
  int32_t written = 0;
  chunk.Text = WriteEntries(Cursor, BatchSize, written);
  chunk.Records = written;
  Cursor += written;
  // The end shows only when nothing more is written. Five entries with a batch of 8 go out flagged
  // as having more to follow, and the next step sends an empty chunk without that flag.
  const bool more = written > 0;
  if (!more) Done = true;
  SendChunk(first, more, chunk);
}

void TAsyncSingleAnswer::Step() {
  if (Done || !Session) return;
  // Set before asking, so Answer is tried once; when it returns false, nothing is sent here.
  Done = true;
  std::string text;
  if (Answer(text)) Send(fKind.AnswerCode, text);
}
