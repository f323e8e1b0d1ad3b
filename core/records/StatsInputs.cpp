/*
 * Copies the fields that the statistics read out of the shared records into small structs, one
 * function per record kind. The results hold plain numbers only, so they keep no link to the
 * record they came from.
 */
#include "core/records/StatsInputs.h"

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"
#include "core/records/UserSession.h"

TStatsEntry StatsEntryOf(const TEnumUrl& entry) {
  TStatsEntry e;
  e.UserId = entry.UserId;
  e.SessionNo = entry.SessionNo;
  e.Time = entry.Time;
  e.Seconds = entry.Seconds;
  e.Flags = entry.Flags;
  e.FrameLevel = entry.FrameLevel;
  // The bound has to match Measures[5] in TStatsEntry.
  for (int i = 0; i < 5; ++i) e.Measures[i] = entry.Measures[i];
  return e;
}

TStatsBookmark StatsBookmarkOf(const TEnumBookmark& bookmark) {
  TStatsBookmark b;
  // Status is copied whole, since Counts() tests two of its bits on the copy: 0x01 counts, 0x41
  // does not.
  b.Status = bookmark.Status;
  b.Rating = bookmark.Rating;
  b.RatingUnknown = bookmark.RatingUnknown;
  b.ModifierId = bookmark.ModifierId;
  b.BookmarkedBy = bookmark.BookmarkedBy;
  b.LastModified = bookmark.LastModified;
  b.CreatedTime = bookmark.CreatedTime;
  return b;
}

TStatsSession StatsSessionOf(const TUserSession& session) {
  TStatsSession s;
  s.SessionNo = session.SessionNo;
  s.SessionFlags = session.SessionFlags;
  s.EntrySeconds = session.EntrySeconds;
  s.EntryCount = session.EntryCount;
  s.FlaggedCount = session.FlaggedCount;
  s.OtherCount = session.OtherCount;
  s.FlaggedSeconds = session.FlaggedSeconds;
  s.BookmarkCount = session.BookmarkCount;
  s.ActiveSeconds = session.ActiveSeconds;
  s.LastChange = session.LastChange;
  return s;
}
