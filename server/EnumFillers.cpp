// TBrowserServer: the fill routines of the server-wide enumerations.
//
// Each runs one step of a stream under the server lock, so a batch sees a
// stable source: it appends records from the stream's cursor into the
// stream's batch list within its budget and advances the cursor. The
// in-memory lists (permissions, workgroups, memberships) are walked by
// position; the tables (projects, folders, users) by id, each step resuming
// after the last id it passed.
#include "server/AsyncStreams.h"
#include "server/UserStore.h"

namespace {

constexpr int32_t kUsersPerStep = 20;

int32_t RowId(TDWDataSet* table, const char* idField) {
  return static_cast<int32_t>(table->GetFieldValue(idField).AsInteger());
}

// The next row of a table in id order after the last id a stream passed:
// positions the table on it; false at the end. `position` carries the walk
// within one step (0 at its start).
bool NextRowAfter(TDWDataSet* table, const char* idField, int32_t lastSeenId, int32_t& position) {
  position = position == 0 ? FirstRowAbove(*table, idField, lastSeenId) : position + 1;
  return position <= table->RecordCount() && table->SetRecNo(position);
}

}  // namespace

bool TUserStore::FillPermissions(TAsyncEnumPermissions& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!Permissions) return true;
  for (int32_t taken = 0; taken < stream.BatchSize && stream.Cursor < Permissions->Count(); ++taken)
    stream.Batch->Merge(*Permissions->GetItem(stream.Cursor++));
  return true;
}

bool TUserStore::FillGroups(TAsyncEnumGroups& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!Workgroups) return true;
  for (int32_t taken = 0; taken < stream.BatchSize && stream.Cursor < Workgroups->Count(); ++taken)
    stream.Batch->Merge(*Workgroups->GetItem(stream.Cursor++));
  return true;
}

bool TUserStore::FillUserGroups(TAsyncEnumUserGroups& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!Memberships) return true;
  for (int32_t taken = 0; taken < stream.BatchSize && stream.Cursor < Memberships->Count(); ++taken)
    stream.Batch->Merge(*Memberships->GetItem(stream.Cursor++));
  return true;
}

bool TUserStore::FillProjects(TAsyncEnumProjects& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Projects);
  if (!t) return false;
  t->SetIndexFieldNames("ProjectId");
  int32_t position = 0;
  for (int32_t taken = 0; taken < stream.BatchSize;) {
    if (!NextRowAfter(t.Get(), "ProjectId", stream.LastSeenId, position)) break;
    ++stream.Cursor;
    stream.LastSeenId = RowId(t.Get(), "ProjectId");
    TEnumProject* project = ReadProjectRow(t.Get());
    if (!project) continue;
    stream.Batch->AddCopy(*project);
    ReleaseProject(project);
    ++taken;
  }
  return true;
}

bool TUserStore::FillFolders(TAsyncEnumFolders& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Folders);
  if (!t) return false;
  t->SetIndexFieldNames("FolderId");
  stream.WalkRows(*t.Get(), "FolderId", [&](int32_t) {
    TEnumFolder* folder = ReadFolderRow(t.Get());
    if (!folder) return false;
    stream.Batch->AddCopy(*folder);
    ReleaseFolder(folder);
    return true;
  });
  return true;
}

bool TUserStore::FillUsers(TAsyncEnumUsers& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Users);
  if (!t) return false;
  t->SetIndexFieldNames("UserId");
  int32_t position = 0;
  for (int32_t taken = 0; taken < kUsersPerStep;) {
    if (!NextRowAfter(t.Get(), "UserId", stream.LastSeenId, position)) break;
    ++stream.Cursor;
    stream.LastSeenId = RowId(t.Get(), "UserId");
    TEnumUser* user = ReadUserRow(t.Get());
    if (!user) continue;
    if (!stream.DisabledOnly || (user->Flags & ufDisabled) != 0) {
      stream.Batch->AddCopy(*user);
      ++taken;
    }
    ReleaseUser(user);
  }
  return true;
}
