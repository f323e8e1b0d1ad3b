// TBrowserServer: single records without a cache (tasks, chat lines,
// briefcase blobs, per-user columns, project items) and the list steps of
// the task and connection enumerations.
#include <fmt/printf.h>

#include "server/OAsync.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/TableFields.h"

// ---------------------------------------------------------------------------
// Tasks

std::unique_ptr<TToDoListItem> TRecordRows::ReadTaskRow(TDWDataSet* table) {
  auto task = std::make_unique<TToDoListItem>();
  // The blob is loaded first and the columns are laid over it, so Id and LastModified come from
  // the row. A task appended with Id 0 has its blob built before its id is known, so only the
  // TaskId column holds the real one.
  LoadTableBlob(TextField(table, "Blob"), *task);
  task->Id = IntField(table, "TaskId");
  task->LastModified = table->GetFieldValue("LastModified").AsFloat();
  return task;
}

bool TRecordRows::GetTask(int32_t taskId, std::unique_ptr<TToDoListItem>& task) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  task.reset();
  TTableHold t = Table(TServerTable::UserTasks);
  if (!t) return false;
  t->SetIndexFieldNames("TaskId");
  if (!t->FindKey({taskId})) return false;
  task = ReadTaskRow(t.Get());
  return true;
}

// Writes the row under the table hold, then broadcasts once the inner block has ended that hold;
// fLock stays held throughout. Any failure before or at the post returns false and nothing is
// broadcast.
bool TRecordRows::SaveTask(TToDoListItem& task, bool broadcast) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  bool append = false;
  {
    TTableHold t = Table(TServerTable::UserTasks);
    if (!t) return false;
    t->SetIndexFieldNames("TaskId");
    // Id 0 skips the search and is always new. A non-zero id without a row is appended under that
    // same id, so the caller's number is kept.
    append = task.Id == 0 || !t->FindKey({task.Id});
    if (append)
      t->Append();
    else
      t->Edit();
    if (!Editable(t.Get())) return false;
    // The stamp is set on the task before the row is filled, so the column, the blob and the
    // broadcast text are all made from the same time.
    task.LastModified = Clock.Utc();
    t->SetFieldValue("TaskId", task.Id);
    t->SetFieldValue("LastModified", TVariant::DateTime(task.LastModified));
    t->SetFieldValue("Blob", TableBlobOf(task));
    if (!PostRecord(t.Get())) return false;
    // The new id is read back from the posted row before RecordText runs, so listeners get the
    // task with its real id. The journal is told only of ids obtained this way, not of ones the
    // caller brought.
    if (task.Id == 0) {
      task.Id = IntField(t.Get(), "TaskId");
      if (Journal) Journal->NoteId(jkTask, task.ProjectId, 0, task.Id);
    }
  }
  if (broadcast) Broadcast(bkTasks, task.ProjectId, RecordText(task), append ? ccAdd : ccUpdate);
  return true;
}

// ---------------------------------------------------------------------------
// Chat lines

bool TRecordRows::ReadChatRow(TDWDataSet* table, TUserCommandChat& chat) {
  // The result speaks for the blob alone; the Id is taken from the row even when the blob does not
  // load.
  bool ok = LoadTableBlob(TextField(table, "Blob"), chat);
  chat.Id = IntField(table, "Id");
  return ok;
}

namespace {

// Removes the oldest lines of a chat table beyond `limit` (ids ascending is
// oldest first); the id range they spanned, or an empty one (high < low).
std::pair<int32_t, int32_t> TrimChats(TDWDataSet* table, uint32_t limit) {
  // With 205 rows and a limit of 200 the excess is 5: rows 1 to 5 in Id order go, and the result
  // is the ids of row 1 and row 5. Both ids must be read before the delete.
  const int32_t excess = table->RecordCount() - static_cast<int32_t>(limit);
  if (excess <= 0) return {0, -1};
  table->SetIndexFieldNames("Id");
  if (!table->First()) return {0, -1};
  const int32_t low = IntField(table, "Id");
  if (!table->SetRecNo(excess)) return {0, -1};
  const int32_t high = IntField(table, "Id");
  // A failed delete is reported and gives the empty range, so SaveChat announces no removal but
  // still succeeds, as the new line is already posted.
  if (!table->DeleteRange(1, excess)) {
    ReportError(LastErr());
    return {0, -1};
  }
  return {low, high};
}

}  // namespace

bool TRecordRows::SaveChat(int32_t projectId, TUserCommandChat& chat, bool broadcast) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  bool append = false;
  std::pair<int32_t, int32_t> trimmed{0, -1};
  {
    TTableHold t = Table(TServerTable::ProjectChats, projectId);
    if (!t) return false;
    t->SetIndexFieldNames("Id");
    append = chat.Id == 0 || !t->FindKey({chat.Id});
    if (append) {
      t->Append();
      t->SetFieldValue("Id", chat.Id);  // 0: the next id
    } else {
      t->Edit();
    }
    if (!Editable(t.Get())) return false;
    t->SetFieldValue("Blob", TableBlobOf(chat));
    if (!PostRecord(t.Get())) return false;
    // This must come before TrimChats, which moves the table to other rows.
    if (chat.Id == 0) chat.Id = IntField(t.Get(), "Id");
    // Only an append can push the room past its limit, so an edit never trims.
    if (append) trimmed = TrimChats(t.Get(), Settings.ChatLinesPerRoom);
  }
  if (broadcast) Broadcast(bkChats, projectId, RecordText(chat), append ? ccAdd : ccUpdate);
  // The range starts as 0 to -1 and passes this test only after rows were really removed. The new
  // line is announced first, then the deleted ids as two integers, low before high.
  if (broadcast && trimmed.second >= trimmed.first) {
    TMemoryStream range;
    WriteI32(range, trimmed.first);
    WriteI32(range, trimmed.second);
    Broadcast(bkChats, projectId, range.TakeData(), scDeletedRanges);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Briefcase blobs

bool TRecordRows::GetBriefcaseBlob(const TGuid& fileGuid, std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  text.clear();
  TTableHold t = Table(TServerTable::Briefcase);
  if (!t) return false;
  t->SetIndexFieldNames("FileGuid");
  if (!t->FindKey({GuidToBytes(fileGuid)})) return false;
  text = TextField(t.Get(), "Blob");
  return true;
}

bool TRecordRows::PutBriefcaseBlob(const TGuid& fileGuid, const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Briefcase);
  if (!t) return false;
  t->SetIndexFieldNames("FileGuid");
  // The key column is written only for a new row; an existing row has just its blob replaced.
  if (t->FindKey({GuidToBytes(fileGuid)})) {
    t->Edit();
  } else {
    t->Append();
    t->SetFieldValue("FileGuid", GuidToBytes(fileGuid));
  }
  t->SetFieldValue("Blob", text);
  return PostRecord(t.Get());
}

// ---------------------------------------------------------------------------
// Users by id, and the per-user columns

bool TRecordRows::UserNameOf(int32_t userId, std::string& name) {
  name.clear();
  TEnumUser* user = nullptr;
  if (!GetUser(userId, user)) return false;
  // The name is copied out before the release, because the user object belongs to the cache and
  // may not outlive the reference.
  name = user->UserName;
  ReleaseUser(user);
  return true;
}

bool TRecordRows::UserFullNameOf(int32_t userId, std::string& fullName) {
  fullName.clear();
  TEnumUser* user = nullptr;
  if (!GetUser(userId, user)) return false;
  fullName = user->FullName;
  ReleaseUser(user);
  return true;
}

// Returns the first user in row order that is not deleted, and none at all while AllowRemote is
// set. The user is handed over unreleased, so the caller must call ReleaseUser.
bool TRecordRows::FirstOrdinaryUser(TEnumUser*& user) {
  user = nullptr;
  if (AllowRemote) return false;
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Users);
  if (!t) return false;
  t->SetIndexFieldNames("");
  for (int32_t row = 1; row <= t->RecordCount(); ++row) {
    if (!t->SetRecNo(row)) return false;
    TEnumUser* candidate = ReadUserRow(t.Get());
    if (candidate && !candidate->IsDeleted()) {
      user = candidate;
      return true;
    }
    ReleaseUser(candidate);
  }
  return false;
}

bool TRecordRows::LoadDefCategories(int32_t userId, std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  text.clear();
  TTableHold t = Table(TServerTable::Users);
  if (!t) return false;
  t->SetIndexFieldNames("UserId");
  if (!t->FindKey({userId})) return false;
  text = TextField(t.Get(), "DefCategories");
  return true;
}

bool TRecordRows::SaveDefCategories(int32_t userId, const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Users);
  if (!t) return false;
  t->SetIndexFieldNames("UserId");
  // A user without a row gives false; no row is added here.
  if (!t->FindKey({userId})) return false;
  t->Edit();
  t->SetFieldValue("DefCategories", text);
  return PostRecord(t.Get());
}

// ---------------------------------------------------------------------------
// Project items

bool TRecordRows::LoadCategoryItems(int32_t projectId, int32_t categoryId, int32_t itemType, std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  text.clear();
  TTableHold t = Table(TServerTable::ProjectItems);
  if (!t) return false;
  t->SetIndexFieldNames("ProjectId;CategoryId;ItemType");
  // An exact category is a single lookup on the full key. For -1 only the project can be searched,
  // since the category stands before the item type in the index, so the loop below filters the
  // type row by row and stops at the next project.
  if (categoryId != -1) {
    if (t->FindKey({projectId, categoryId, itemType})) text = TextField(t.Get(), "Blob");
    return true;
  }
  // The project's rows are adjacent in the index, in category order.
  for (bool ok = t->FindKey({projectId}); ok && !t->Eof() && IntField(t.Get(), "ProjectId") == projectId; ok = t->Next())
    if (IntField(t.Get(), "ItemType") == itemType) text += TextField(t.Get(), "Blob");
  return true;
}

// ---------------------------------------------------------------------------
// Enumeration steps

void TRecordRows::FillConnectionsBatch(TConnectionBatch& batch) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // The list's own lock spans both the count and the copying, so the indexes stay valid; copies
  // are taken because the entries may change after Unlock.
  Connections.Lock();
  int32_t total = Connections.Count();
  batch.List.MaxCount = total;
  // Position carries over between calls: with 5 connections and a batch size of 2, the calls take
  // 2, 2, 1 and then none.
  for (int32_t taken = 0; batch.Position < total && (batch.BatchSize < 0 || taken < batch.BatchSize); ++taken)
    batch.List.AddCopy(*Connections.GetItem(batch.Position++));
  Connections.Unlock();
}

bool TRecordRows::UserSeesTask(const TToDoListItem& task, int32_t userId) const {
  if (task.Assignor == userId || task.Assignee == kAllUsers) return true;  // everyone's task is every user's
  // A group task's Assignee is looked up as a group, never compared with the user id. Without
  // Memberships only the assignor sees such a task.
  if (task.IsGroupTask()) return Memberships && Memberships->IsMember(userId, task.Assignee);
  return task.Assignee == userId;
}

void TRecordRows::FillTasksBatch(TTaskBatch& batch) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::UserTasks);
  if (!t) return;
  t->SetIndexFieldNames("TaskId");
  int32_t rows = t->RecordCount();
  // This counts all rows, including tasks the user may not see, so it is an upper bound on what
  // the steps deliver.
  batch.List.MaxCount = rows;
  int32_t taken = 0;
  while ((batch.BatchSize < 0 || taken < batch.BatchSize) && batch.Position < rows) {
    // Position moves on for skipped rows too, so the next step does not read them again. With a
    // batch size of 2 and rows 1 and 3 visible, the step ends at Position 3 and the next begins
    // with row 4.
    ++batch.Position;
    if (!t->SetRecNo(batch.Position)) break;
    std::unique_ptr<TToDoListItem> task = ReadTaskRow(t.Get());
    // Skipped tasks do not raise taken, so a step goes on until it has its full batch or the rows
    // run out. Deleted tasks are left out only when OpenOnly is set.
    if (!UserSeesTask(*task, batch.UserId) || (batch.OpenOnly && task->Status == tsDeleted)) continue;
    batch.List.Add(std::move(task));
    ++taken;
  }
}
