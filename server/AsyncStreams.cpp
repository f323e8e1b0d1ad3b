// What each stream class adds to its step kind: its answer, its fill
// routine, its list.
#include <fmt/printf.h>

#include "server/AsyncStreams.h"
#include "server/BackupStore.h"
#include "server/BookmarkStore.h"
#include "server/CategoryTransfers.h"
#include "server/Collaboration.h"
#include "server/NavigationStore.h"
#include "server/OBrowserSClient.h"
#include "server/PackedIds.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ResourceStore.h"
#include "server/ServerErrors.h"

#include "core/HookIds.h"
#include "core/records/EnumConnections.h"
#include "core/records/ToDoItemList.h"
#include "core/records/ToDoListItem.h"

// ---------------------------------------------------------------------------
// Single answers

bool TAsyncProject::Answer(std::string& text) {
  TEnumProject* project = nullptr;
  if (!Server().GetProject(ProjectId, project)) return false;  // an unknown project gets no answer
  text = RecordText(*project);
  Server().ReleaseProject(project);
  return true;
}

bool TAsyncEnumCategories::Answer(std::string& text) {
  TEnumProject* project = nullptr;
  if (!Server().GetProject(ObjectId, project)) return false;
  text = ChunkText(project->Categories);
  Server().ReleaseProject(project);
  return true;
}

// ---------------------------------------------------------------------------
// Id ranges whose tables come with later operations

bool TAsyncEnumBookmarks::Fill() { return Server().BookmarkStore().FillBookmarks(*this); }

bool TAsyncEnumResources::Fill() { return Server().ResourceStore().FillResources(*this); }

bool TAsyncEnumSnippets::Fill() { return Server().CategoryTransfers().FillSnippets(*this); }

TAsyncUrls::TAsyncUrls(TBrowserSClient* session, uint32_t handle, int32_t projectId, const TCacheWindow& cache)
    : TAsyncBatchOf(session, Kind, handle, projectId, cache) {
  if (Cache.CacheHigh == 0) Cache.CacheHigh = static_cast<int32_t>(Cache.Since);
}

bool TAsyncUrls::Fill() { return Server().NavigationStore().FillUrls(*this); }

TAsyncChats::TAsyncChats(TBrowserSClient* session, uint32_t handle, int32_t projectId, int32_t highestId)
    : TAsyncBatchOf(session, Kind, handle, projectId, {}), HighestId(highestId) {}

void TAsyncChats::Send(int32_t code, const std::string& text) {
  if ((code & 0xFF00) != 0 || Done) TAsyncEnum::Send(code, text);
}

bool TAsyncChats::Fill() { return Server().Collaboration().FillChats(*this); }

bool TAsyncEnumForumPosts::Fill() { return Server().Collaboration().FillForumPosts(*this); }

bool TAsyncEnumBackups::Fill() { return Server().BackupStore().FillBackups(*this); }

// ---------------------------------------------------------------------------
// Cursors

bool TAsyncBannedUrls::Fill() { return Server().NavigationStore().FillBannedUrls(*this); }

bool TAsyncEnumTours::Fill() { return Server().CategoryTransfers().FillTours(*this); }

TAsyncBatchEnum::TChunk TAsyncEnumTodo::FillChunk() {
  TTaskBatch batch;
  batch.UserId = UserId;
  batch.OpenOnly = OpenOnly;
  batch.Position = Cursor;
  batch.BatchSize = BatchSize;
  Server().RecordRows().FillTasksBatch(batch);
  Cursor = batch.Position;
  TChunk chunk;
  chunk.Records = batch.List.Count();
  chunk.Text = ChunkText(batch.List);
  return chunk;
}

void TAsyncEnumTodo::Notify(int32_t code, const std::string& text, int32_t context) {
  if (!UserStream()) return TAsyncEnum::Notify(code, text, context);
  const int32_t change = code & 0xFF00;
  if (change != ccAdd && change != ccUpdate) {
    Send(code, text);  // removals (ids only) and the due-task notes
    return;
  }
  TToDoListItem task;
  if (!LoadRecordText(text, task)) return;
  if (Server().RecordRows().UserSeesTask(task, UserId))
    Send(code, text);
  else
    Send(ccDelete, PackIds({task.Id}));  // reassigned away from him
}

TAsyncBatchEnum::TChunk TAsyncEnumConnections::FillChunk() {
  TConnectionBatch batch;
  batch.Position = Cursor;
  batch.BatchSize = BatchSize;
  Server().RecordRows().FillConnectionsBatch(batch);
  Cursor = batch.Position;
  TChunk chunk;
  chunk.Records = batch.List.Count();
  chunk.Text = ChunkText(batch.List);
  return chunk;
}

// ---------------------------------------------------------------------------
// List streams

// The server sends later status lines to the sessions whose stream is open.
TAsyncEnumServerStatus::TAsyncEnumServerStatus(TBrowserSClient* session, uint32_t handle, double since)
    : TAsyncListStreamEnum(session, Kind, handle, 0), Since(since) {
  if (Session) Session->Server().ListenToStatus(Session, true);
}

TAsyncEnumServerStatus::~TAsyncEnumServerStatus() {
  if (Session) Session->Server().ListenToStatus(Session, false);
}

std::string TAsyncEnumServerStatus::WriteEntries(int32_t start, int32_t count, int32_t& written) {
  if (!fLines) {
    // A copy: the log drops its oldest line when full, which would shift
    // a cursor into it, and lines added meanwhile come as broadcasts.
    fLines = std::make_unique<TServerStatus>();
    TServerStatus& log = Server().StatusLines;
    log.Lock();
    TStatusItemRec line;
    for (int i = 0; i < log.Count(); ++i)
      if (log.GetItem(i, line) && line.Time > Since) fLines->Add(line);
    log.Unlock();
  }
  TMemoryStream s;
  written = std::max(fLines->WriteRange(start, count, kRecordVersion, s), 0);
  return s.TakeData();
}

std::string TAsyncEnumBriefcase::WriteEntries(int32_t start, int32_t count, int32_t& written) {
  // The server's briefcase list as it stands at each step; later changes
  // reach the client as broadcasts.
  written = 0;
  TMemoryStream s;
  std::lock_guard<std::recursive_mutex> guard(Server().ServerLock());
  if (Server().Journal) {
    Server().Journal->SaveChunk(start, count, written, kRecordVersion, s);
    return s.TakeData();
  }
  std::string text;
  SaveBlockToStr(kRecordVersion, rtBriefcaseList, [](TStream& p, uint16_t) { WriteU32(p, 0); }, text);
  return text;
}

// ---------------------------------------------------------------------------
// Uploads

void TAsyncPutResource::Commit(TFileStream* file) {
  if (file) Session->ResourcePutCommit(static_cast<uint32_t>(Handle), ProjectId, Resource, Category, Flags, *file);
}

TDoErrorRec TAsyncPutResource::TempFileError(const std::string& name, const std::string& reason) const {
  return {srverr::kResourceUploadFileFailed, 0, fmt::sprintf(srverr::kResourceUploadFileFailedText, name, reason)};
}

void TAsyncImportProject::Commit(TFileStream*) {
  // Completed by the import operations (TBrowserServer::ImportProject with
  // the request's fields): until then nothing is imported, and the client
  // hears so through the id 0.
  TMemoryStream id;
  WriteI32(id, 0);
  Send(scUploadProcessed, id.TakeData());
}
