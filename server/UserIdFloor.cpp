// TServerCore: what the tables remember of user accounts. A user table
// that was lost (damaged and replaced, emptied) starts its ids again at 1,
// while projects, folders, rights, memberships and per-user rows still name
// the old ids: a new account must never take one of those, or it would
// inherit another's projects and rights. The same memory tells a new
// database (where the first administrator may be made from a client) from
// one that lost its accounts.
#include <algorithm>
#include <set>

#include "core/debug.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/EnumURLs.h"
#include "core/records/ForumPosts.h"
#include "core/records/UserCommandChats.h"
#include "platform/Paths.h"
#include "server/BookmarkStore.h"
#include "server/ContentStore.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ResourceStore.h"
#include "server/ServerCore.h"

namespace {

// Ids a client can carry; a larger number in a damaged row names no account.
constexpr int32_t kLargestUserId = 0xFFFF;

// The highest id seen so far, leaving out the ids that do not count.
struct THighest {
  std::set<int64_t> Ignored;
  int32_t Id = 0;
  void Raise(int64_t id) {
    if (id > 0 && id <= kLargestUserId && !Ignored.count(id)) Id = std::max(Id, static_cast<int32_t>(id));
  }
};

// The highest id in a column of every row.
void RaiseFromColumn(TDWDataSet* table, const char* column, THighest& highest) {
  for (int32_t row = 1; row <= table->RecordCount(); ++row)
    if (table->SetRecNo(row)) highest.Raise(table->GetFieldValue(column).AsInteger());
}

// The highest id the record of every row names, each row read by `read`.
template <class R, class Read, class F>
void RaiseFromRows(TDWDataSet* table, Read read, F ids, THighest& highest) {
  table->SetIndexFieldNames("");
  for (int32_t row = 1; row <= table->RecordCount(); ++row) {
    if (!table->SetRecNo(row)) continue;
    R record;
    if (read(table, record)) ids(record, highest);
  }
  ClearLastErr();  // a damaged row names nobody
}

// The same for a record stored whole in the row's blob.
template <class R, class F>
void RaiseFromBlobs(TDWDataSet* table, F ids, THighest& highest) {
  RaiseFromRows<R>(table, [](TDWDataSet* t, R& record) {
    return LoadTableBlob(t->GetFieldValue("Blob").AsString(), record);
  }, ids, highest);
}

// The ids the rows of one project's own tables name: creators, modifiers,
// authors, lock holders, commenters and chat senders. Tables the project
// never made are not made now.
void RaiseFromProjectTables(TServerCore& server, int32_t projectId, THighest& highest) {
  // The rows of one table, each read by a store's row reader.
  auto rows = [&]<class Store, class R>(TServerTable which, Store& store, bool (Store::*read)(TDWDataSet*, R&),
                                        auto ids) {
    if (!FileExists(server.ProjectFilePath(projectId, TableSpec(which).FileName))) return;
    TTableHold t = server.Table(which, projectId);
    if (!t) return;
    RaiseFromRows<R>(t.Get(), [&](TDWDataSet* table, R& record) { return (store.*read)(table, record); }, ids, highest);
  };
  rows(TServerTable::Bookmarks, server.BookmarkStore(), &TBookmarkStore::ReadBookmarkRow,
       [](const TEnumBookmark& b, THighest& h) {
         for (int32_t id : {b.CreatorId, b.ModifierId, b.FlagUserId}) h.Raise(id);
         for (const TBookmarkCommentRec& c : b.Comments) h.Raise(c.UserId);
       });
  rows(TServerTable::Nav, server.BookmarkStore(), &TBookmarkStore::ReadNavRow,
       [](const TEnumUrl& u, THighest& h) { h.Raise(u.UserId); });
  rows(TServerTable::Resources, server.ResourceStore(), &TResourceStore::ReadResourceRow,
       [](const TEnumResource& x, THighest& h) {
         for (int32_t id : {x.CreatorId, x.ModifierId, x.LockedBy}) h.Raise(id);
       });
  rows(TServerTable::Snippets, server.ContentStore(), &TContentStore::ReadSnippetRow,
       [](const TEnumSnippet& x, THighest& h) {
         for (int32_t id : {x.CreatorId, x.ModifierId}) h.Raise(id);
       });
  rows(TServerTable::Tours, server.ContentStore(), &TContentStore::ReadTourRow,
       [](const TEnumTour& x, THighest& h) {
         for (int32_t id : {x.CreatorId, x.ModifierId}) h.Raise(id);
       });
  rows(TServerTable::BannedUrls, server.ContentStore(), &TContentStore::ReadBannedUrlRow,
       [](const TBannedURL& x, THighest& h) { h.Raise(x.ModifierId); });
  rows(TServerTable::Forums, server.ContentStore(), &TContentStore::ReadForumPostRow,
       [](const TForumPost& x, THighest& h) {
         for (int32_t id : {x.AuthorId, x.ModifierId}) h.Raise(id);
       });
  rows(TServerTable::ProjectChats, server.RecordRows(), &TRecordRows::ReadChatRow,
       [](const TUserCommandChat& x, THighest& h) { h.Raise(x.SenderId); });
}

}  // namespace

int32_t TServerCore::HighestUserIdReferenced(bool withGuestTemplate, bool withProjectTables) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THighest highest;
  if (TTableHold users = Table(TServerTable::Users)) {
    users->SetIndexFieldNames("");
    // The guest template (and what refers to it) is made by the server
    // itself on any database.
    for (int32_t row = 1; row <= users->RecordCount(); ++row) {
      if (!users->SetRecNo(row)) continue;
      TEnumUser user;
      LoadTableBlob(users->GetFieldValue("Blob").AsString(), user);
      const int64_t id = users->GetFieldValue("UserId").AsInteger();
      if (!withGuestTemplate && (user.Flags & ufGuest)) highest.Ignored.insert(id);
    }
    RaiseFromColumn(users.Get(), "UserId", highest);
  }
  const std::pair<TServerTable, const char*> columns[] = {{TServerTable::ProjectUsers, "UserID"},
                                                          {TServerTable::AccessTimes, "UserID"},
                                                          {TServerTable::UserSessions, "UserId"},
                                                          {TServerTable::UserTasks, "UserId"}};
  for (const auto& [which, column] : columns)
    if (TTableHold t = Table(which)) {
      t->SetIndexFieldNames("");
      RaiseFromColumn(t.Get(), column, highest);
    }
  if (TTableHold folders = Table(TServerTable::Folders))
    RaiseFromBlobs<TEnumFolder>(folders.Get(), [](const TEnumFolder& f, THighest& h) { h.Raise(f.OwnerId); }, highest);
  std::vector<int32_t> projectIds;
  if (TTableHold projects = Table(TServerTable::Projects)) {
    RaiseFromBlobs<TEnumProject>(projects.Get(), [](const TEnumProject& p, THighest& h) {
      for (int32_t id : {p.OwnerId, p.AuthorId, p.ModifierId, p.EditorId}) h.Raise(id);
    }, highest);
    for (int32_t row = 1; row <= projects->RecordCount(); ++row)
      if (projects->SetRecNo(row)) projectIds.push_back(projects->GetFieldValue("ProjectID").AsInteger());
  }
  // Held one at a time: the table cache keeps only a few open.
  if (withProjectTables)
    for (int32_t projectId : projectIds) RaiseFromProjectTables(*this, projectId, highest);
  if (Memberships)
    for (int i = 0; i < Memberships->Count(); ++i) highest.Raise(Memberships->GetItem(i)->UserId);
  // Workgroups and the template principals have ids of their own range.
  if (Permissions)
    for (int i = 0; i < Permissions->Count(); ++i) highest.Raise(Permissions->GetItem(i)->Principal);
  return highest.Id;
}

bool TServerCore::DatabaseHadUsers() {
  // Once true it stays true: a database never becomes new again.
  if (!fHadUsers) fHadUsers = HighestUserIdReferenced(false) > 0;
  return fHadUsers;
}

int32_t TServerCore::NextUserId(TDWDataSet* users) {
  if (fUserIdFloor < 0) fUserIdFloor = HighestUserIdReferenced(true, true);
  const int32_t next = users->AutoInc() + 1;
  if (next > fUserIdFloor) return next;
  if (TraceOn) DSA("New user ids continue above %d, the highest id the tables still refer to", fUserIdFloor);
  return fUserIdFloor + 1;
}

void TServerCore::ForgetAccountHistory() {
  fHadUsers = false;
  fUserIdFloor = -1;
}
