// Codes and small records every part of the project server shares: the
// server hub codes, broadcast keys and notes, status kinds, journal id
// kinds, the replaceable clocks and the memory snapshot.
#pragma once

#include <cstdint>
#include <functional>

// Server hub codes on event 3 (the high bits select the action).
constexpr int32_t shcFreeSession = 0x8003;      // data: the session's handle
constexpr int32_t shcConnectionLost = 0x8103;   // data: the connection's handle
constexpr int32_t shcDatabaseStartup = 0x8203;
constexpr int32_t shcThreadCall = 0x8303;       // data: the call record's handle
constexpr int32_t shcErrorRecord = 0x8403;      // text: a serialised error record
constexpr int32_t shcStatusLine = 0x8503;       // data: status kind, text: the line

// Broadcast keys (what kind of records a change is about).
enum TBroadcastKey : int32_t {
  bkBookmarks = 1, bkProjects = 2, bkUsers = 3, bkURLs = 4, bkResources = 5, bkBannedURLs = 6,
  bkPermissions = 7, bkWorkgroups = 8, bkMemberships = 9, bkSnippets = 10, bkConnections = 11,
  bkFolders = 12, bkCategories = 13, bkTasks = 14, bkTours = 15, bkStatus = 16, bkAccessTimes = 17,
  bkBriefcase = 18, bkChats = 19, bkBackups = 20, bkForumPosts = 21,
};

// Operation notes of a broadcast, beside the collection change codes.
constexpr int32_t ccNote0 = 0x8000, ccNote1 = 0x8100, ccNote2 = 0x8200, ccNote3 = 0x8300;

// Fixed ids and limits of every database.
constexpr int32_t kWorkFolder = 1;                     // the base folder "Work", first node of every database
constexpr int32_t kAccessTimesTemplate = 0x20000006;   // the access-time rules every user starts from
constexpr int kMaxFolderDepth = 0x10000;               // a damaged tree with a loop still ends a walk up it

// Status kinds the core writes.
enum : uint32_t { skGeneral = 0, skLogon = 2, skError = 3, skTime = 5, skInfo = 6, skStartup = 17, skProcess = 22 };

// Briefcase-journal id kinds noted by the core.
enum : int {
  jkProject = 1, jkBookmark = 2, jkSnippet = 3, jkCategory = 4, jkTour = 5, jkTask = 6, jkResource = 7,
  jkUser = 8, jkTourSite = 9, jkBlockedUrl = 10, jkFolder = 11, jkComment = 12, jkForumPost = 13
};

// The clocks the server reads; tests replace them.
struct TServerClock {
  std::function<uint32_t()> Ticks;   // milliseconds of a steady clock (wraps)
  std::function<double()> LocalNow;  // local date-time
  std::function<double()> UtcNow;    // UTC date-time
  uint32_t TickNow() const;
  double Local() const;
  double Utc() const;
  // The stamp of a change to a record stamped `previous`: the UTC clock, but
  // always after `previous`. Replicas take a change only when its stamp is
  // newer than the copy they hold, and the clock counts whole milliseconds:
  // two changes of one record within a millisecond would otherwise share a
  // stamp, and the second would never reach them.
  double UtcAfter(double previous) const;
  // The same rule for a time `now` read once for a run of changes.
  static double StampAfter(double now, double previous);
};

// A process snapshot for the memory lines of the status log (bytes; the
// address space and resident figures from /proc/self/status, the heap
// figures from the allocator).
struct TMemoryStats {
  uint32_t Tick = 0;
  int64_t AddrSpace = 0, Uncommitted = 0, Committed = 0;
  int64_t TotalAllocated = 0, TotalFree = 0;
  int64_t AllocMemSize = 0, AllocMemCount = 0;
};
