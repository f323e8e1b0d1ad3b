// What the statistics counters read from navigation entries, bookmarks and
// session records: just the fields they count, so that the counters can be
// fed from the shared records and from the server's table rows alike.
#pragma once

#include <cstdint>

struct TEnumUrl;
class TEnumBookmark;
struct TUserSession;

// A navigation entry (a visited page).
struct TStatsEntry {
  int32_t UserId = 0;
  uint16_t SessionNo = 0;
  double Time = 0;       // UTC date-time of the visit
  int32_t Seconds = 0;   // seconds spent on the page
  uint8_t Flags = 0;     // bit 0x40 divides the counts
  uint8_t FrameLevel = 0;  // 0 = a top-level page; only those add seconds
  int16_t Measures[5] = {};  // Frequency, Proximity, Matches, Density, AutoRank
};

// A bookmark: it counts when Status has bit 0x01 and not bit 0x40, and is
// rated when it counts and RatingUnknown is 0.
struct TStatsBookmark {
  uint8_t Status = 0;
  uint8_t Rating = 0;
  uint8_t RatingUnknown = 0;
  int32_t ModifierId = 0;
  int32_t BookmarkedBy = 0;
  double LastModified = 0;  // UTC
  double CreatedTime = 0;   // UTC

  bool Counts() const { return (Status & 0x01) && !(Status & 0x40); }
  bool IsRated() const { return Counts() && RatingUnknown == 0; }
};

// One session of a user in a project.
struct TStatsSession {
  uint16_t SessionNo = 0;
  uint8_t SessionFlags = 0;  // bit 0x01: not counted as a session of its own
  int32_t EntrySeconds = 0, EntryCount = 0, FlaggedCount = 0, OtherCount = 0;
  int32_t FlaggedSeconds = 0, BookmarkCount = 0, ActiveSeconds = 0;
  double LastChange = 0;  // UTC
};

// The counted fields of the shared records.
TStatsEntry StatsEntryOf(const TEnumUrl& entry);
TStatsBookmark StatsBookmarkOf(const TEnumBookmark& bookmark);
TStatsSession StatsSessionOf(const TUserSession& session);
