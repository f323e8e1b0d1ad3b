// TBrowserServer: the cached records of Users.dat, Folders.dat,
// Projects.dat, UserSessions.dat and the three statistics columns.
//
// Every routine runs under the server lock (holding a table holds it). A
// writer returns false when its row could not be written (no broadcast, no
// journal note then); a reader returns false for a missing row.
#include <fmt/printf.h>

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/TimeUtils.h"
#include "core/debug.h"
#include "server/RecordBlobs.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"
#include "server/TableFields.h"

namespace {

double DateField(TDWDataSet* t, const char* name) { return t->GetFieldValue(name).AsFloat(); }

// The column values are set after the blob is read, because the blob's table form leaves out what
// the table keeps in columns. The record made here belongs to the caller; the cache takes it over
// on insert.
std::unique_ptr<TEnumUser> UserFromRow(TDWDataSet* t) {
  auto user = std::make_unique<TEnumUser>();
  LoadTableBlob(TextField(t, "Blob"), *user);  // a damaged blob leaves the defaults; the row stays usable
  user->Id = IntField(t, "UserId");
  user->UserName = TextField(t, "UserName");
  std::string guid = TextField(t, "ServerGUID");
  // GuidFromBytes gets a bare pointer with no length, so the column must hold exactly 16 bytes.
  // With any other length, an empty column included, the record keeps the identifier it already
  // has.
  if (guid.size() == 16) user->HomeServerId = GuidFromBytes(guid.data());
  guid = TextField(t, "UserGUID");
  if (guid.size() == 16) user->UserGuid = GuidFromBytes(guid.data());
  user->LastModified = DateField(t, "LastModified");
  return user;
}

// As with users, the result of the blob read is not checked: a folder whose blob cannot be read
// still comes back with its id and change time from the columns.
std::unique_ptr<TEnumFolder> FolderFromRow(TDWDataSet* t) {
  auto folder = std::make_unique<TEnumFolder>();
  LoadTableBlob(TextField(t, "Blob"), *folder);
  folder->Id = IntField(t, "FolderId");
  folder->Modified = DateField(t, "LastModified");
  return folder;
}

std::unique_ptr<TEnumProject> ProjectFromRow(TDWDataSet* t) {
  auto project = std::make_unique<TEnumProject>();
  // The current time stands in for times that an older blob layout lacks. This is a free function
  // without a server, so it takes the time from NowUTC and not from the server's Clock.
  LoadTableBlob(TextField(t, "Blob"), *project, NowUTC());
  project->Id = IntField(t, "ProjectId");
  project->LastModified = DateField(t, "LastModified");
  // The category ids are put right on the record in memory each time a row is loaded; the row
  // itself keeps its old list until the project is saved.
  TServerCore::FixProjectCategories(*project);
  return project;
}

// A project first read by a scan of the table.
std::unique_ptr<TEnumProject> ProjectScanned(TDWDataSet* t) {
  std::unique_ptr<TEnumProject> project = ProjectFromRow(t);
  // The mark is set only when the scan itself brings the project into the cache. A project that
  // GetProject loaded earlier is returned by ReadCachedRow as it is, without passing through here.
  project->Extra1 = 2;
  return project;
}

template <class R>
void LoadStatsColumn(TDWDataSet* t, const char* column, R& stats) {
  // An empty column is a row without saved statistics, not a damaged one. It leaves the record as
  // the caller made it and is kept from the reader, which would set the thread's last error for a
  // record it cannot read.
  std::string blob = TextField(t, column);
  if (!blob.empty()) LoadTableBlob(blob, stats);
}

}  // namespace

// ---------------------------------------------------------------------------
// Ids that clients carry in 16 bits.

bool TServerCore::NewIdAllowed(TDWDataSet* table, int32_t id, bool users) {
  // An id of 0 means that the table will number the row, so the number it would give next is
  // tested. The sum is made in 64 bits so that it cannot overflow. With AutoInc at 65534 the next
  // id is 65535 and passes; with 65535 it is 65536 and is refused.
  int64_t next = id != 0 ? id : static_cast<int64_t>(table->AutoInc()) + 1;
  if (next <= 0xFFFF) return true;
  // The flag chooses only the error that is reported; the limit is the same for users, folders and
  // projects.
  if (users)
    SetLastErr(srverr::kUserIdTooLarge, 0, fmt::sprintf(srverr::kUserIdTooLargeText, next));
  else
    SetLastErr(srverr::kFolderIdTooLarge, 0, fmt::sprintf(srverr::kFolderIdTooLargeText, next));
  return false;
}

// ---------------------------------------------------------------------------
// The caches of users, folders and projects: one record per row, keyed by
// the row's id column.

template <class T>
bool TServerCore::GetCachedRow(TRecordCache<int32_t, T>& cache, int32_t id, TServerTable which, const char* idField,
                                  std::unique_ptr<T> (*fromRow)(TDWDataSet*), T*& out) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // A hit returns the shared record, including changes not yet saved to its row. A miss sets the
  // out pointer to null here, which is why the failing returns below need not clear it.
  if ((out = cache.Acquire(id))) return true;
  TTableHold t = Table(which);
  if (!t) return false;
  t->SetIndexFieldNames(idField);
  if (!t->FindKey({id})) return false;
  // The cache owns the record from here on. The caller only holds it and must give it back through
  // the matching release method.
  out = cache.Insert(id, fromRow(t.Get()));
  return out != nullptr;
}

template <class T>
T* TServerCore::ReadCachedRow(TRecordCache<int32_t, T>& cache, TDWDataSet* table, const char* idField,
                                 std::unique_ptr<T> (*fromRow)(TDWDataSet*)) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  int32_t id = IntField(table, idField);
  // The cached record wins over the row under the cursor, because another holder may have changed
  // it since the row was written. The table's index and cursor are left alone, so a caller walking
  // the table can go on from the same row.
  if (T* cached = cache.Acquire(id)) return cached;
  return cache.Insert(id, fromRow(table));
}

template <class T>
bool TServerCore::ReleaseCachedRow(TRecordCache<int32_t, T>& cache, T*& object, bool freeNow) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // The cache key is taken from the record itself, so the Id of a held record must not change
  // between get and release, or the release would look under another key. A null pointer is passed
  // on with key 0.
  int32_t id = object ? object->Id : 0;
  return cache.Release(id, object, Clock.TickNow(), freeNow);
}

// ---------------------------------------------------------------------------
// Users

bool TServerCore::GetUser(int32_t id, TEnumUser*& user) {
  return GetCachedRow(fUsers, id, TServerTable::Users, "UserId", UserFromRow, user);
}

TEnumUser* TServerCore::ReadUserRow(TDWDataSet* table) { return ReadCachedRow(fUsers, table, "UserId", UserFromRow); }

// Name and home server are matched together, so the same name on two servers means two users. The
// identifier is compared in the byte form in which SaveUser stores it. A user found here is held
// in the cache and must be released.
bool TServerCore::FindUser(const std::string& name, const TGuid& serverId, TEnumUser*& user) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  user = nullptr;
  TTableHold t = Table(TServerTable::Users);
  if (!t) return false;
  if (!t->Locate("UserName;ServerGUID", TVariant(std::vector<TVariant>{name, GuidToBytes(serverId)}), 1)) return false;
  user = ReadUserRow(t.Get());
  return user != nullptr;
}

bool TServerCore::ReleaseUser(TEnumUser*& user) { return ReleaseCachedRow(fUsers, user, false); }

// The age is counted in ticks of the same clock whose reading is passed at each release.
int TServerCore::PurgeUsers(uint32_t age) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return fUsers.Purge(age, Clock.TickNow());
}

bool TServerCore::SaveUser(TEnumUser& user, bool broadcast) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Users);
  if (!t) return false;
  bool isNew = user.Id == 0;
  // A new user's number is chosen here, not left to the table as for folders and projects, so
  // NewIdAllowed tests the very number that is written to the row.
  const int32_t newId = isNew ? NextUserId(t.Get()) : 0;
  t->SetIndexFieldNames("UserId");
  if (isNew) {
    // The test comes before Append, so a refused id leaves no half-made row in the table.
    if (!NewIdAllowed(t.Get(), newId, true)) return false;
    t->Append();
  } else if (t->FindKey({user.Id})) {
    t->Edit();
  } else {
    return false;  // an unknown id is never made up
  }
  // No field is written and the record is not stamped unless the table has really entered edit or
  // insert mode.
  if (t->State() != TDWTable::dsEdit && t->State() != TDWTable::dsInsert) return false;
  user.LastModified = Clock.Utc();
  if (isNew) t->SetFieldValue("UserId", newId);
  t->SetFieldValue("UserName", user.UserName);
  t->SetFieldValue("LastModified", TVariant::DateTime(user.LastModified));
  t->SetFieldValue("ServerGUID", GuidToBytes(user.HomeServerId));
  t->SetFieldValue("UserGUID", GuidToBytes(user.UserGuid));
  t->SetFieldValue("Blob", TableBlobOf(user));
  if (!PostRecord(t.Get())) return false;
  if (isNew) {
    // The record gets its id only after the row is posted. After a failed save it still has id 0
    // and counts as new when it is saved again.
    user.Id = IntField(t.Get(), "UserId");
    if (Journal) Journal->NoteId(jkUser, 0, 0, user.Id);
  }
  t.Release();
  // The kind of change comes from isNew, fixed at the start, because user.Id is no longer 0 here
  // even for a new user.
  if (broadcast) Broadcast(bkUsers, user.Id, RecordText(user), isNew ? ccAdd : ccUpdate);
  return true;
}

// ---------------------------------------------------------------------------
// Folders

bool TServerCore::GetFolder(int32_t id, TEnumFolder*& folder) {
  return GetCachedRow(fFolders, id, TServerTable::Folders, "FolderId", FolderFromRow, folder);
}

TEnumFolder* TServerCore::ReadFolderRow(TDWDataSet* table) {
  return ReadCachedRow(fFolders, table, "FolderId", FolderFromRow);
}

bool TServerCore::ReleaseFolder(TEnumFolder*& folder, bool freeNow) {
  return ReleaseCachedRow(fFolders, folder, freeNow);
}

int TServerCore::PurgeFolders(uint32_t age) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return fFolders.Purge(age, Clock.TickNow());
}

bool TServerCore::SaveFolder(TEnumFolder& folder, bool broadcast) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Folders);
  if (!t) return false;
  t->SetIndexFieldNames("FolderId");
  // Append is wider than new. A folder with id 12 and no row is added under 12, where SaveUser
  // would refuse it; it is broadcast as an addition but not noted in the journal, since no id was
  // given out.
  bool append = folder.Id == 0 || !t->FindKey({folder.Id});
  if (append) {
    if (!NewIdAllowed(t.Get(), folder.Id, false)) return false;
    t->Append();
  } else {
    t->Edit();
  }
  if (t->State() != TDWTable::dsEdit && t->State() != TDWTable::dsInsert) return false;
  folder.Modified = Clock.Utc();
  t->SetFieldValue("FolderId", folder.Id);  // 0 lets the table give the next id
  t->SetFieldValue("LastModified", TVariant::DateTime(folder.Modified));
  t->SetFieldValue("Blob", TableBlobOf(folder));
  if (!PostRecord(t.Get())) return false;
  // This must be read before the next step overwrites the id that it tests.
  bool isNew = folder.Id == 0;
  if (isNew) {
    folder.Id = IntField(t.Get(), "FolderId");
    if (Journal) Journal->NoteId(jkFolder, 0, 0, folder.Id);
  }
  t.Release();
  if (broadcast) Broadcast(bkFolders, folder.Id, RecordText(folder), append ? ccAdd : ccUpdate);
  return true;
}

// ---------------------------------------------------------------------------
// Projects

// Old lists kept the default categories under other ids; they get their
// fixed ids back. A category that merely carries one of the names while
// another entry already holds the fixed id (a user renamed it so) keeps its
// own id: taking the fixed one would give two entries one id.
void TServerCore::FixProjectCategories(TEnumProject& project) {
  TProjectCategories& categories = project.Categories;
  for (int i = 0; i < categories.Count(); ++i) {
    TProjectCategoryRec* category = categories.GetItem(i);
    const std::string name = Trim(category->Name);
    // An entry that already has the fixed id counts as free, so running the repair again changes
    // no ids. Each change is seen by the entries after it: of two entries with the unknown name
    // under ids 5 and 7, the first becomes 1 and the second keeps 7.
    const auto fixedIdFree = [&](int32_t id) {
      const TProjectCategoryRec* holder = categories.ItemById(id);
      return !holder || holder == category;
    };
    if (SameText(name, TProjectCategories::kUnknownName)) {
      if (fixedIdFree(1)) category->Id = 1;
    } else if (SameText(name, "Unassigned")) {
      // Id and name change together. If another entry holds 0, this one keeps both its id and the
      // name Unassigned.
      if (fixedIdFree(0)) {
        category->Id = 0;
        category->Name = TProjectCategories::kUnbookmarkedName;
      }
    }
  }
}

bool TServerCore::GetProject(int32_t id, TEnumProject*& project) {
  return GetCachedRow(fProjects, id, TServerTable::Projects, "ProjectId", ProjectFromRow, project);
}

TEnumProject* TServerCore::ReadProjectRow(TDWDataSet* table) {
  return ReadCachedRow(fProjects, table, "ProjectId", ProjectScanned);
}

bool TServerCore::ReleaseProject(TEnumProject*& project, bool freeNow) {
  return ReleaseCachedRow(fProjects, project, freeNow);
}

int TServerCore::PurgeProjects(uint32_t age) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return fProjects.Purge(age, Clock.TickNow());
}

bool TServerCore::SaveProject(TEnumProject& project, bool broadcast) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  bool append = false;
  {
    // The inner block ends the table hold before the broadcast and the folio and billing calls;
    // the server lock stays held to the end.
    TTableHold t = Table(TServerTable::Projects);
    if (!t) return false;
    t->SetIndexFieldNames("ProjectId");
    // Missing identifiers are filled in before the blob is written, so the row and the broadcast
    // carry them. Those already set are kept, so a project brought from another server keeps its
    // home.
    if (project.ProjectGuid == TGuid{}) project.ProjectGuid = MakeGuid();
    if (project.HomeServerId == TGuid{} && Config) project.HomeServerId = Config->ServerId;
    append = project.Id == 0 || !t->FindKey({project.Id});
    if (append) {
      if (!NewIdAllowed(t.Get(), project.Id, false)) return false;
      t->Append();
    } else {
      t->Edit();
    }
    if (t->State() != TDWTable::dsEdit && t->State() != TDWTable::dsInsert) return false;
    project.LastModified = Clock.Utc();
    t->SetFieldValue("ProjectId", project.Id);
    t->SetFieldValue("LastModified", TVariant::DateTime(project.LastModified));
    t->SetFieldValue("Blob", TableBlobOf(project));
    if (!PostRecord(t.Get())) return false;
    // The record's id is untouched until the post succeeds, so 0 still means that the table chose
    // the number. A project added under an id of its own skips this step.
    if (project.Id == 0) {
      project.Id = IntField(t.Get(), "ProjectId");
      if (Journal) Journal->NoteId(jkProject, 0, 0, project.Id);
    }
  }
  if (broadcast) Broadcast(bkProjects, project.Id, RecordText(project), append ? ccAdd : ccUpdate);
  // These run after each successful save, whether or not it is broadcast; a project whose row
  // could not be written does not reach them.
  AddFolio(project.FolioRef);
  AddBilling(project.BillingRef);
  return true;
}

// ---------------------------------------------------------------------------
// User sessions

TUserSession* TServerCore::GetUserSession(int32_t userId, int32_t sessionNo) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TPairKey key{userId, sessionNo};
  if (TUserSession* cached = fUserSessions.Acquire(key)) return cached;
  auto fresh = std::make_unique<TUserSession>();
  // The record keeps both numbers in 16 bits, and ReleaseUserSession rebuilds the cache key from
  // them. Both must therefore lie between 0 and 65535: 70000 would be cached under 70000 but
  // released under 4464.
  fresh->UserId = static_cast<uint16_t>(userId);
  fresh->SessionNo = static_cast<uint16_t>(sessionNo);
  // The empty session goes into the cache before the table is asked, so a missing row or table
  // still gives the caller a usable session. Its row is made only by SaveUserSession.
  TUserSession* session = fUserSessions.Insert(key, std::move(fresh));
  TTableHold t = Table(TServerTable::UserSessions);
  if (t) {
    t->SetIndexFieldNames("UserId;SessionId");
    if (t->FindKey({userId, sessionNo})) LoadTableBlob(TextField(t.Get(), "Blob"), *session);
  }
  return session;
}

TUserSession* TServerCore::ReadUserSessionRow(TDWDataSet* table) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TPairKey key{IntField(table, "userId"), IntField(table, "sessionId")};
  if (TUserSession* cached = fUserSessions.Acquire(key)) return cached;
  auto session = std::make_unique<TUserSession>();
  LoadTableBlob(TextField(table, "Blob"), *session);
  // The key columns decide whose session this is, and the same values form the cache key, so the
  // release finds the entry again.
  session->UserId = static_cast<uint16_t>(key.first);
  session->SessionNo = static_cast<uint16_t>(key.second);
  return fUserSessions.Insert(key, std::move(session));
}

bool TServerCore::ReleaseUserSession(TUserSession*& session) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TPairKey key = session ? TPairKey{session->UserId, session->SessionNo} : TPairKey{};
  return fUserSessions.Release(key, session, Clock.TickNow());
}

int TServerCore::PurgeUserSessions(uint32_t age) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return fUserSessions.Purge(age, Clock.TickNow());
}

bool TServerCore::SaveUserSession(TUserSession& session) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::UserSessions);
  if (!t) return false;
  t->SetIndexFieldNames("UserId;SessionId");
  if (t->FindKey({static_cast<int>(session.UserId), static_cast<int>(session.SessionNo)})) {
    t->Edit();
  } else {
    t->Append();
    // The key fields are written only for a new row; an existing one was found by them and already
    // has them.
    t->SetFieldValue("UserId", static_cast<int>(session.UserId));
    t->SetFieldValue("SessionId", static_cast<int>(session.SessionNo));
  }
  t->SetFieldValue("Blob", TableBlobOf(session));
  return PostRecord(t.Get());
}

// ---------------------------------------------------------------------------
// Statistics: a "Stats" column of the row of their user, project or
// (project, user) pair.

template <class Key, class R>
bool TServerCore::GetCachedStats(TRecordCache<Key, R>& cache, const Key& key, const TStatsRow& row,
                                    const std::function<void(R&)>& setKey, R*& stats) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // The result tells whether a row was found, not whether there is a record: the caller gets one
  // to release either way. After a miss the empty record stays cached, so a second call for the
  // same key answers true while it is there.
  if ((stats = cache.Acquire(key))) return true;
  auto fresh = std::make_unique<R>();
  bool found = false;
  if (TTableHold t = Table(row.Table)) {
    t->SetIndexFieldNames(row.Index);
    if ((found = t->FindKey(row.Key))) LoadStatsColumn(t.Get(), "Stats", *fresh);
  }
  // The key fields are set after the blob is read, so nothing loaded can replace them. The release
  // and save methods rebuild their keys from these fields.
  setKey(*fresh);
  stats = cache.Insert(key, std::move(fresh));
  return found;
}

template <class R>
bool TServerCore::SaveStatsRow(const TStatsRow& row, const R& stats, bool appendMissing) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(row.Table);
  if (!t) return false;
  t->SetIndexFieldNames(row.Index);
  if (t->FindKey(row.Key)) {
    t->Edit();
  } else if (appendMissing) {
    t->Append();
    // Key values and field names are paired by position, so both lists of a TStatsRow need the
    // same order and length.
    for (size_t i = 0; i < row.Key.size(); ++i) t->SetFieldValueByIndex(t->FieldDefs().IndexOf(row.KeyFields[i]), row.Key[i]);
  } else {
    // This counts as success, so a caller cannot tell it from a written row.
    return true;  // no row: nothing to keep the statistics in
  }
  // Only this column is written in an existing row. SaveUser and SaveProject leave it out in turn,
  // so a record and its statistics can be saved separately without overwriting each other.
  t->SetFieldValue("Stats", TableBlobOf(stats));
  return PostRecord(t.Get());
}

namespace {
TServerCore::TStatsRow UserStatsRow(int32_t user) { return {TServerTable::Users, "UserId", {user}, {"UserID"}}; }
TServerCore::TStatsRow ProjectStatsRow(int32_t project) {
  return {TServerTable::Projects, "ProjectId", {project}, {"ProjectID"}};
}
// The key values follow the order of the index fields, project before user, although the public
// methods take the user first.
TServerCore::TStatsRow ProjectUserStatsRow(int32_t project, int32_t user) {
  return {TServerTable::ProjectUsers, "ProjectId;UserId", {project, user}, {"ProjectID", "UserID"}};
}
}  // namespace

bool TServerCore::GetUserStats(int32_t userId, TUserStats*& stats) {
  return GetCachedStats<int32_t, TUserStats>(fUserStats, userId, UserStatsRow(userId),
                                              [userId](TUserStats& s) { s.OwnerId = userId; }, stats);
}

bool TServerCore::ReleaseUserStats(TUserStats*& stats) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  int32_t key = stats ? stats->OwnerId : 0;
  return fUserStats.Release(key, stats, Clock.TickNow());
}

// Statistics never create a user row, which would lack name and blob; SaveUser has to store the
// user first. SaveProjectStats keeps the same rule for projects.
bool TServerCore::SaveUserStats(TUserStats& stats) { return SaveStatsRow(UserStatsRow(stats.OwnerId), stats, false); }

int TServerCore::PurgeUserStats(uint32_t age) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return fUserStats.Purge(age, Clock.TickNow());
}

bool TServerCore::GetProjectStats(int32_t projectId, TProjectStats*& stats) {
  return GetCachedStats<int32_t, TProjectStats>(fProjectStats, projectId, ProjectStatsRow(projectId),
                                                 [projectId](TProjectStats& s) { s.ProjectId = projectId; }, stats);
}

bool TServerCore::ReleaseProjectStats(TProjectStats*& stats) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  int32_t key = stats ? stats->ProjectId : 0;
  return fProjectStats.Release(key, stats, Clock.TickNow());
}

bool TServerCore::SaveProjectStats(TProjectStats& stats) {
  return SaveStatsRow(ProjectStatsRow(stats.ProjectId), stats, false);
}

int TServerCore::PurgeProjectStats(uint32_t age) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return fProjectStats.Purge(age, Clock.TickNow());
}

bool TServerCore::GetProjectUserStats(int32_t userId, int32_t projectId, TUserProjectStats*& stats) {
  return GetCachedStats<TPairKey, TUserProjectStats>(fProjectUserStats, {projectId, userId},
                                                     ProjectUserStatsRow(projectId, userId),
                                                     [=](TUserProjectStats& s) {
                                                       s.OwnerId = userId;
                                                       s.ProjectId = projectId;
                                                     },
                                                     stats);
}

bool TServerCore::ReleaseProjectUserStats(TUserProjectStats*& stats) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // The order must match the key that GetProjectUserStats builds: with user 7 in project 3, both
  // use the pair 3, 7.
  TPairKey key = stats ? TPairKey{stats->ProjectId, stats->OwnerId} : TPairKey{};
  return fProjectUserStats.Release(key, stats, Clock.TickNow());
}

// Here a missing row is added, so the first save for a user in a project creates the pair's row.
bool TServerCore::SaveProjectUserStats(TUserProjectStats& stats) {
  return SaveStatsRow(ProjectUserStatsRow(stats.ProjectId, stats.OwnerId), stats, true);
}

int TServerCore::PurgeProjectUserStats(uint32_t age) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return fProjectUserStats.Purge(age, Clock.TickNow());
}

// ---------------------------------------------------------------------------
// All caches

void TServerCore::PurgeCaches(uint32_t age) {
  // Each purge below takes the same lock again, which works because the mutex is recursive.
  // Holding it here keeps other threads out between one cache and the next.
  std::lock_guard<std::recursive_mutex> guard(fLock);
  PurgeFolders(age);
  PurgeProjects(age);
  PurgeProjectUserStats(age);
  PurgeProjectStats(age);
  PurgeUserStats(age);
  PurgeUsers(age);
  PurgeUserSessions(age);
}

std::vector<size_t> TServerCore::CacheSizes() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // The sizes carry no names and are told apart by position alone, so a change of order changes
  // their meaning for the caller.
  return {fUsers.Size(), fFolders.Size(), fProjects.Size(), fUserSessions.Size(),
          fUserStats.Size(), fProjectStats.Size(), fProjectUserStats.Size()};
}
