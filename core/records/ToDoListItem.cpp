#include "core/records/ToDoListItem.h"

#include <atomic>

#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/PermUserGroups.h"
#include "core/records/Permissions.h"
#include "core/records/IdListIO.h"

namespace {

const char* const kInvalidIndex = "** invalid index **";

std::atomic<int32_t> gCurrentUser{0};
std::atomic<const TPermUserGroups*> gCurrentGroups{nullptr};

std::string TextAt(int index, std::initializer_list<const char*> texts) {
  return index >= 0 && index < static_cast<int>(texts.size()) ? texts.begin()[index] : kInvalidIndex;
}

}  // namespace

void SetToDoCurrentUser(int32_t user, const TPermUserGroups* groups) {
  gCurrentUser = user;
  gCurrentGroups = groups;
}

TToDoViewer CurrentToDoViewer() { return {gCurrentUser.load(), gCurrentGroups.load(), NowUTC()}; }

// ---------------------------------------------------------------------------
// Streams

void TToDoListItem::WriteFields(TStream& s) const {
  WriteI32(s, ProjectId);
  WriteI32(s, Flags);
  WriteStr(s, Description);
  WriteI32(s, Assignor);
  WriteI32(s, Assignee);
  WriteStr(s, Category);
  WriteI32(s, Priority);
  WriteStr(s, LinkedUrl);
  WriteF64(s, Created);
  WriteF64(s, LastModified);
  WriteI32(s, Status);
  WriteF64(s, Due);
  WriteI32(s, LateAction);
  WriteI32(s, SavedStatus);
  WriteI32(s, ModifiedBy);
  recio::PutIds<int32_t>(s, Completions);
  WriteU8(s, Linked);
  WriteU8(s, Repeat);
}

void TToDoListItem::ReadFields(TStream& s, uint16_t version) {
  Completions.Clear();
  ProjectId = ReadI32(s);
  Flags = ReadI32(s);
  ReadStr(s, Description);
  Assignor = ReadI32(s);
  Assignee = ReadI32(s);
  ReadStr(s, Category);
  Priority = ReadI32(s);
  ReadStr(s, LinkedUrl);
  Created = ReadF64(s);
  LastModified = ReadF64(s);
  Status = ReadI32(s);
  Due = ReadF64(s);
  LateAction = ReadI32(s);
  SavedStatus = ReadI32(s);
  ModifiedBy = ReadI32(s);
  recio::GetIds<int32_t>(s, Completions);
  if (version > 74) Linked = ReadU8(s);
  if (version >= 119) Repeat = ReadU8(s);
}

void TToDoListItem::WriteToStream(TStream& s, uint16_t) const {
  WriteI32(s, Id);
  WriteFields(s);
}

void TToDoListItem::ReadFromStream(TStream& s, uint16_t version) {
  Completions.Clear();
  Id = ReadI32(s);
  ReadFields(s, version);
}

void TToDoListItem::WriteTableBlob(TStream& s, uint16_t) const { WriteFields(s); }
void TToDoListItem::ReadTableBlob(TStream& s, uint16_t version) { ReadFields(s, version); }

bool TToDoListItem::SameAs(const TToDoListItem& o) const {
  return Description == o.Description && Assignor == o.Assignor && Assignee == o.Assignee &&
         Category == o.Category && Priority == o.Priority && LinkedUrl == o.LinkedUrl && Created == o.Created &&
         Status == o.Status && Due == o.Due && LateAction == o.LateAction &&
         Completions.Count() == o.Completions.Count() && Flags == o.Flags && Repeat == o.Repeat;
}

// ---------------------------------------------------------------------------
// Status as the asking user sees it

bool TToDoListItem::IsGroupTask() const {
  return IsWorkgroupId(Assignee) || Assignee == kAllUsers;
}

bool TToDoListItem::AssignorView(const TToDoViewer& v) const { return v.UserId == Assignor && IsGroupTask(); }

// Completions stay with the task when their users leave the workgroup or
// their accounts go, and such completions finish nothing: counted against
// the members they would call the task done while a present member has not
// done it (and the server would stop watching it for its late action).
bool TToDoListItem::AllMembersDone(const TPermUserGroups* groups) const {
  if (!groups) return Completions.Count() == 0;  // no member known
  // No membership names the members of a task for everybody: its
  // completions are counted against the (empty) count as they always were.
  if (!IsWorkgroupId(Assignee)) return groups->CountMembers(Assignee) == static_cast<int>(Completions.Count());
  for (int i = 0; i < groups->Count(); ++i) {
    const TPermUserGroupRec* member = groups->GetItem(i);
    if (member->HasGroup(Assignee) && !Completions.Contains(member->UserId)) return false;
  }
  return true;
}

bool TToDoListItem::IsCompleted(const TToDoViewer& v) const {
  if (AssignorView(v)) return AllMembersDone(v.Groups);
  if (IsGroupTask()) return Completions.Contains(v.UserId);
  return Status == tsCompleted;
}

bool TToDoListItem::IsOverdue(const TToDoViewer& v) const {
  if (IsDeleted()) return false;
  if (AssignorView(v)) return !AllMembersDone(v.Groups) && HasLateAction() && v.Now >= Due;
  if (!HasLateAction()) return false;
  if (!IsGroupTask()) return Status == tsOverdue;
  return !Completions.Contains(v.UserId) && v.Now >= Due;
}

bool TToDoListItem::IsPending(const TToDoViewer& v) const {
  if (IsDeleted()) return false;
  if (AssignorView(v)) return !AllMembersDone(v.Groups);
  if (IsOverdue(v)) return false;
  if (IsGroupTask()) return !Completions.Contains(v.UserId);
  return Status == tsPending;
}

bool TToDoListItem::IsPendingFor(int32_t user, const TPermUserGroups* groups) const {
  if (!IsGroupTask()) return user == Assignee;
  return groups && groups->IsMember(user, Assignee) && !Completions.Contains(user);
}

int TToDoListItem::GetStatus(const TToDoViewer& v) const {
  if (AssignorView(v)) {
    if (IsDeleted()) return tsDeleted;
    if (AllMembersDone(v.Groups)) return tsCompleted;
    if (HasLateAction() && v.Now >= Due) return tsOverdue;
    return tsPending;
  }
  if (IsPending(v)) return tsPending;
  if (IsCompleted(v)) return tsCompleted;
  if (IsDeleted()) return tsDeleted;
  if (IsOverdue(v)) return tsOverdue;
  return -1;
}

int TToDoListItem::GetStatusImage(const TToDoViewer& v) const {
  switch (GetStatus(v)) {
    case tsPending: return tiPending;
    case tsOverdue: return tiOverdue;
    case tsCompleted: return tiCompleted;
    case tsDeleted: return tiDeleted;
    default: return -1;
  }
}

std::string TToDoListItem::StatusText(int status) {
  return TextAt(status, {"Completed", "Pending", "Deleted", "Overdue"});
}

std::string TToDoListItem::GetStatusText(const TToDoViewer& v) const { return StatusText(GetStatus(v)); }

int TToDoListItem::GetServerStatus(const TPermUserGroups* groups, double now) const {
  if (!IsGroupTask()) return Repeat != trNone && Status == tsOverdue ? tsPending : Status;
  if (IsDeleted()) return tsDeleted;
  if (AllMembersDone(groups)) return tsCompleted;
  if (HasLateAction() && now >= Due) return tsOverdue;
  return tsPending;
}

// ---------------------------------------------------------------------------
// Changes

void TToDoListItem::SetStatus(int32_t status, int32_t user) {
  Status = status;
  if (!IsGroupTask()) return;
  if (status == tsCompleted) AddCompletion(user);
  else if (status == tsPending) RemoveCompletion(user);
}

void TToDoListItem::MarkDeleted(const TToDoViewer& v) {
  SavedStatus = GetStatus(v);
  SetStatus(tsDeleted, v.UserId);
  LastModified = v.Now;
}

// Restores the status the user saw when the task was deleted. A task
// deleted without a saved status (or never deleted) must not end up with the
// invalid status -1: a deleted one comes back pending, another keeps its
// status. The assignor of a group task sees the members' progress, so his
// undelete leaves the completions as they are.
void TToDoListItem::Undelete(const TToDoViewer& v) {
  int32_t restore = SavedStatus >= 0 ? SavedStatus : (IsDeleted() ? tsPending : Status);
  if (AssignorView(v)) Status = restore;
  else SetStatus(restore, v.UserId);
  SavedStatus = -1;
}

void TToDoListItem::AddCompletion(int32_t user) {
  if (user >= 1) Completions.Add(user);
}

std::string TToDoListItem::GetPriorityText() const { return TextAt(Priority, {"Low", "Normal", "High"}); }

std::string TToDoListItem::GetLateActionText() const {
  return TextAt(LateAction, {"None", "Flag as overdue", "Email administration", "Email assignee", "Email assignor"});
}
