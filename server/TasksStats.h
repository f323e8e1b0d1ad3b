// TTasksStats: tasks, bookmark flags and link checks, history deletion,
// statistics and billing files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/ServerCore.h"

// The record sizes of the two forms of a bookmark-mark request: a link
// check's result, and a status flag.
constexpr size_t kLinkCheckSize = 17, kFlagRecordSize = 5;

class TTasksStats : public virtual TServerCore {
 public:
  // ---- TasksStats.cpp: tasks, bookmark flags, history deletion, statistics, billing ----
  // Each holds the server lock and trusts its caller for rights.
  // Tasks: the modifier becomes `userId`, the row is written with a notice
  // to the task streams of its project, the to-do monitor follows and its
  // timer is re-armed; the result of the write. SetTaskState's modes: 0
  // restore, 1 mark deleted (then as StoreTask), 2 delete the row, drop it
  // from the monitor and run the monitor once.
  bool StoreTask(int32_t userId, TToDoListItem& task);
  bool SetTaskState(int32_t userId, TToDoListItem& task, int mode);
  // Link-check records (17 bytes: i32 id, u8 flags, f64 time, u32 value) and
  // flag records (5 bytes: i32 id, u8 flags), `count` of them at `records`.
  // Each bookmark found takes the flags (the server's own bits 0x01 and 0x40
  // stay as stored), the user as link checker and modifier and the time now,
  // written without a notice; then the records as received go to the
  // project's bookmark streams in one bulk notice {u32 user, f64 now, u32
  // count, records}: 0x8100 for link checks, 0x8000 for flags.
  void StoreLinkChecks(int32_t userId, int32_t projectId, const uint8_t* records, int32_t count);
  void SetBookmarkFlags(int32_t userId, int32_t projectId, const uint8_t* records, int32_t count);
  // Navigation entries of the link summary (bookmark rows not bookmarked):
  // marked deleted-pending (0x40, modifier `userId`, time now, each with a
  // notice), or removed with their history (PurgeUrls), or removed by age
  // (DeleteOldEntries: LastModified + offset before the cut-off). A
  // bookmarked row is never touched by any of them.
  void MarkUrlsDeletePending(int32_t userId, int32_t projectId, const std::vector<int32_t>& ids);
  void PurgeUrls(TEnumProject& project, const std::vector<int32_t>& ids);
  void DeleteOldEntries(int32_t projectId, double offset, double cutOff);
  // Statistics. Personal time: the user's accumulated (and current, when
  // above 0) active time over the projects at and below the folder, and
  // those projects' entry seconds in days. The focus quotient over the
  // user's sessions in a period (ProjectStatsBook.cpp's window), 0 without
  // sessions. The summary (record type 48) of a user's stored state in a
  // project, zeros without one. RepairUserProjectTimes sets the accumulated
  // time, the pause time and the last-closed time of a stored state to 0
  // where they are not above 0, storing it when one changed.
  void CollectPersonalTime(int32_t userId, int32_t personalFolderId, TUserPersonalTime& time);
  float FocusQuotient(int32_t userId, double from, double to, double offset);
  void UserProjectSummary(int32_t userId, int32_t projectId, struct TUserProjectStatsBlob& summary);
  bool RepairUserProjectTimes(int32_t userId, int32_t projectId);
  // Billing files (BillingFiles.cpp), in "Billing/" of the database folder,
  // for projects with a billing reference. Kind 1: the active sessions
  // ("<ref>.dat"), kind 2: the finished ones ("<ref>.log"); the path is
  // empty when the project has none. A file is replaced by a new one written
  // beside it, synced and renamed over it. False (last error 7865) when a
  // file could not be written.
  std::string BillingFilePath(int32_t projectId, int kind);
  bool FormatBillingLine(const TUserSession& visit, bool& ok, std::string& line);
  bool UpdateBillingSession(const TUserSession& visit, bool keep);
  bool AppendBillingLog(const TUserSession& visit);
  // The visit's start in server local time: a test's replaced local clock
  // gives the zone, else the system's zone at that instant.
  double BillingLocalTime(double utc);
};
