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
#include "server/RecordBlobs.h"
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

// The highest id a blob of every row names.
template <class R, class F>
void RaiseFromBlobs(TDWDataSet* table, F ids, THighest& highest) {
  for (int32_t row = 1; row <= table->RecordCount(); ++row) {
    if (!table->SetRecNo(row)) continue;
    R record;
    if (LoadTableBlob(table->GetFieldValue("Blob").AsString(), record)) ids(record, highest);
  }
}

}  // namespace

int32_t TServerCore::HighestUserIdReferenced(bool withGuestTemplate) {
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
  if (TTableHold folders = Table(TServerTable::Folders)) {
    folders->SetIndexFieldNames("");
    RaiseFromBlobs<TEnumFolder>(folders.Get(), [](const TEnumFolder& f, THighest& h) { h.Raise(f.OwnerId); }, highest);
  }
  if (TTableHold projects = Table(TServerTable::Projects)) {
    projects->SetIndexFieldNames("");
    RaiseFromBlobs<TEnumProject>(projects.Get(), [](const TEnumProject& p, THighest& h) {
      for (int32_t id : {p.OwnerId, p.AuthorId, p.ModifierId, p.EditorId}) h.Raise(id);
    }, highest);
  }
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
  if (fUserIdFloor < 0) fUserIdFloor = HighestUserIdReferenced(true);
  const int32_t next = users->AutoInc() + 1;
  if (next > fUserIdFloor) return next;
  if (TraceOn) DSA("New user ids continue above %d, the highest id the tables still refer to", fUserIdFloor);
  return fUserIdFloor + 1;
}

void TServerCore::ForgetAccountHistory() {
  fHadUsers = false;
  fUserIdFloor = -1;
}
