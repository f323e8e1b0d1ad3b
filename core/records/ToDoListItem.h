// A to-do task of a project (record type 14).
//
// A task is assigned to one user, to a workgroup (0x10000000..0x1FFFFFFF) or
// to all users (0x20000001); the last two are group tasks, which every member
// completes for himself (`Completions`: user ids >= 1, descending, distinct).
// A group task's members are the users whose membership record holds the
// assignee id, so its status depends on who asks: the status questions take a
// viewer (the asking user, the memberships, and the time now); by default the
// client's logged-on user.
//
// Times are UTC date-times (core/TimeUtils.h).
//
// Stream form (v = record version): Id (record form only; the table blob has
// no id), ProjectId, Flags, Description, Assignor, Assignee, Category,
// Priority, LinkedUrl, Created, LastModified, Status, Due, LateAction,
// SavedStatus, ModifiedBy (int32 and f64 as listed, strings of
// core/VersionedRecord.h), int32 n and n completion ids, Linked u8 (v > 74),
// Repeat u8 (v >= 119). A field the version does not carry keeps its value.
#pragma once

#include <cstdint>
#include <string>

#include "core/Streams.h"
#include "core/records/GrowArray.h"
#include "core/records/RecordTags.h"

class TPermUserGroups;

constexpr int32_t kAllUsers = 0x20000001;  // assignee: every user

// Stored status.
enum : int32_t { tsCompleted = 0, tsPending = 1, tsDeleted = 2, tsOverdue = 3 };
// Status images.
enum : int32_t { tiPending = 0, tiOverdue = 1, tiCompleted = 2, tiDeleted = 3 };
// Flags.
constexpr int32_t tfSticky = 0x01;   // show as a sticky note
constexpr int32_t tfCreated = 0x02;  // set when created, cleared when edited
// Repeat intervals (the server moves the due time on).
enum : uint8_t { trNone = 0, trHourly, trDaily, trWeekly, trMonthly };

// Who asks a status question, and when.
struct TToDoViewer {
  int32_t UserId = 0;
  const TPermUserGroups* Groups = nullptr;  // counts a group task's members; none: no members
  double Now = 0;                           // UTC date-time
};

// The client's logged-on user and its memberships mirror.
void SetToDoCurrentUser(int32_t user, const TPermUserGroups* groups);
TToDoViewer CurrentToDoViewer();  // with Now = the current UTC time

class TToDoListItem {
 public:
  static constexpr uint16_t Tag = rtToDoItem;

  int32_t Id = 0;
  int32_t ProjectId = 0;
  int32_t Flags = 0;
  double LastModified = 0;
  double Created = 0;
  std::string Description;
  int32_t Assignor = 0;
  int32_t Assignee = 0;
  std::string Category;
  int32_t Priority = 0;  // 0 "Low", 1 "Normal", 2 "High"
  std::string LinkedUrl;
  uint8_t Linked = 0;  // 1: the linked URL may be opened from the task
  int32_t Status = 0;
  double Due = 0;
  int32_t LateAction = 0;  // 0 none, 1 flag as overdue, 2..4 mail administration, assignee, assignor
  int32_t SavedStatus = -1;  // status to restore on undelete; -1 none
  int32_t ModifiedBy = 0;
  uint8_t Repeat = trNone;
  TSortedIds<int32_t, true> Completions;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  void Assign(const TToDoListItem& other) { *this = other; }
  // Equal in what the user edits (not ids, times of change, Linked,
  // SavedStatus, ModifiedBy or which users completed it).
  bool SameAs(const TToDoListItem& other) const;

  bool IsGroupTask() const;
  bool IsDeleted() const { return Status == tsDeleted; }
  bool HasLateAction() const { return LateAction != 0; }

  int GetStatus(const TToDoViewer& viewer = CurrentToDoViewer()) const;       // 0..3 or -1
  int GetStatusImage(const TToDoViewer& viewer = CurrentToDoViewer()) const;  // ti* or -1
  std::string GetStatusText(const TToDoViewer& viewer = CurrentToDoViewer()) const;
  bool IsCompleted(const TToDoViewer& viewer = CurrentToDoViewer()) const;
  bool IsOverdue(const TToDoViewer& viewer = CurrentToDoViewer()) const;
  bool IsPending(const TToDoViewer& viewer = CurrentToDoViewer()) const;
  bool IsPendingFor(int32_t user, const TPermUserGroups* groups) const;
  // The status the server keeps for the task as a whole.
  int GetServerStatus(const TPermUserGroups* groups, double now) const;

  // For a group task 0 and 1 also complete and reopen it for the user.
  void SetStatus(int32_t status, int32_t user = CurrentToDoViewer().UserId);
  void MarkDeleted(const TToDoViewer& viewer = CurrentToDoViewer());
  void Undelete(const TToDoViewer& viewer = CurrentToDoViewer());

  void AddCompletion(int32_t user);  // ignored below 1 or when present
  void RemoveCompletion(int32_t user) { Completions.Remove(user); }
  int IndexOfCompletion(int32_t user) const { return Completions.IndexOf(user); }
  void ClearCompletions() { Completions.Clear(); }

  std::string GetPriorityText() const;
  std::string GetLateActionText() const;
  static std::string StatusText(int status);  // "** invalid index **" out of range

  friend bool operator==(const TToDoListItem&, const TToDoListItem&) = default;

 private:
  void WriteFields(TStream& s) const;
  void ReadFields(TStream& s, uint16_t version);
  bool AssignorView(const TToDoViewer& viewer) const;
  // Every present member of the assignee has completed the task.
  bool AllMembersDone(const TPermUserGroups* groups) const;
};
