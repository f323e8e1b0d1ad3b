/*
 * Keeps running totals for one project by adjusting them for every entry and bookmark instead of
 * recounting. Some totals live directly in fSummary, others in separate fields that GetSummary
 * copies into it, so the array is complete only after that call. The stream methods share one
 * body, and only the record form puts the project id before it.
 */
#include "core/records/ProjectStats.h"

#include "core/records/IdListIO.h"
#include "core/records/StatsTotal.h"

void TProjectStats::Clear() {
  BookmarkCount = 0;
  Contributors.Clear();
  for (int32_t& v : MeasureSums) v = 0;
  RatingSum = RatedCount = 0;
  Carried1 = Carried2 = 0;
  EntrySeconds2 = EntryCount2 = 0;
  // This also wipes the project id slot, which GetSummary fills again from ProjectId.
  fSummary.fill(0);
}

void TProjectStats::AddContributor(int32_t user) {
  // Ids below 1 are dropped here, which keeps the list to real user ids for every caller.
  if (user >= 1) Contributors.Add(user);
}

void TProjectStats::AddUrl(const TStatsEntry& entry, const TStatsBookmark* bookmark) {
  fSummary[ssEntryCount] = ++EntryCount2;
  bool topLevel = entry.FrameLevel == 0;
  // Counting gates only these two sums. With it off, a top-level entry of 30 seconds still raises
  // the entry count and the measures, but EntrySeconds2 stays put.
  if (Counting && topLevel) {
    AddToTotal(EntrySeconds2, entry.Seconds);
    AddToTotal(fSummary[ssEntrySeconds], entry.Seconds);
  }
  AddContributor(entry.UserId);
  if (entry.Flags & 0x40) {
    ++fSummary[ssFlaggedCount];
    if (topLevel) AddToTotal(fSummary[ssFlaggedSeconds], entry.Seconds);
  } else {
    ++fSummary[ssOtherCount];
  }
  for (int i = 0; i < 5; ++i) AddToTotal(MeasureSums[i], entry.Measures[i]);
  if (bookmark && bookmark->IsRated()) {
    ++RatedCount;
    AddToTotal(RatingSum, bookmark->Rating);
  }
}

// Seconds come off whatever the switch says: an import that counted nothing
// while the switch was off removes what the history had counted before.
void TProjectStats::RemoveUrl(const TStatsEntry& entry, const TStatsBookmark* bookmark) {
  // Contributors are left alone: the list holds each id once, without a tally, so it cannot tell
  // whether the user has other entries left.
  fSummary[ssEntryCount] = --EntryCount2;
  bool topLevel = entry.FrameLevel == 0;
  if (topLevel) {
    // The cast precedes the minus sign so that the negation is done in 64 bits.
    AddToTotal(EntrySeconds2, -static_cast<int64_t>(entry.Seconds));
    AddToTotal(fSummary[ssEntrySeconds], -static_cast<int64_t>(entry.Seconds));
  }
  if (entry.Flags & 0x40) {
    --fSummary[ssFlaggedCount];
    if (topLevel) AddToTotal(fSummary[ssFlaggedSeconds], -static_cast<int64_t>(entry.Seconds));
  } else {
    --fSummary[ssOtherCount];
  }
  for (int i = 0; i < 5; ++i) AddToTotal(MeasureSums[i], -static_cast<int64_t>(entry.Measures[i]));
  // Pass the bookmark with the rating it had when added; a different one leaves a remainder in
  // RatingSum.
  if (bookmark && bookmark->IsRated()) {
    --RatedCount;
    AddToTotal(RatingSum, -static_cast<int64_t>(bookmark->Rating));
  }
}

void TProjectStats::AddBookmark(const TStatsBookmark& bookmark) {
  if (!bookmark.Counts()) return;
  fSummary[ssBookmarkCount] = ++BookmarkCount;
  AddContributor(bookmark.BookmarkedBy);
}

void TProjectStats::NoteBookmark(const TStatsBookmark& bookmark) {
  // Credits the modifier as a contributor; the bookmark count does not move.
  if (bookmark.Counts()) AddContributor(bookmark.ModifierId);
}

void TProjectStats::RemoveBookmark(const TStatsBookmark&) { --BookmarkCount; }

const TStatsSummary& TProjectStats::GetSummary() {
  // These slots are written only here, so Summary() shows old measures and ratings after AddUrl
  // until this runs.
  for (int i = 0; i < 5; ++i) fSummary[ssMeasureSums + i] = MeasureSums[i];
  fSummary[ssRatingSum] = RatingSum;
  fSummary[ssRatedCount] = RatedCount;
  fSummary[ssBookmarkCount] = BookmarkCount;
  fSummary[ssId] = ProjectId;
  return fSummary;
}

// The second copies and the carried values are copied too: without them the
// next AddUrl would overwrite the summary's entry count with a count from 0.
void TProjectStats::Assign(const TProjectStats& other) {
  Clear();
  ProjectId = other.ProjectId;
  fSummary = other.fSummary;
  BookmarkCount = other.BookmarkCount;
  Contributors = other.Contributors;
  for (int i = 0; i < 5; ++i) MeasureSums[i] = other.MeasureSums[i];
  RatingSum = other.RatingSum;
  RatedCount = other.RatedCount;
  Carried1 = other.Carried1;
  Carried2 = other.Carried2;
  EntrySeconds2 = other.EntrySeconds2;
  EntryCount2 = other.EntryCount2;
}

void TProjectStats::WriteBody(TStream& s) const {
  for (int32_t v : fSummary) WriteI32(s, v);
  WriteI32(s, BookmarkCount);
  WriteI32(s, Carried1);
  WriteI32(s, Carried2);
  WriteI32(s, EntrySeconds2);
  WriteI32(s, EntryCount2);
  recio::PutIds<int32_t>(s, Contributors);
  for (int32_t v : MeasureSums) WriteI32(s, v);
  WriteI32(s, RatingSum);
  WriteI32(s, RatedCount);
}

void TProjectStats::ReadBody(TStream& s, uint16_t version) {
  for (int32_t& v : fSummary) v = ReadI32(s);
  BookmarkCount = ReadI32(s);
  Carried1 = ReadI32(s);
  Carried2 = ReadI32(s);
  EntrySeconds2 = ReadI32(s);
  EntryCount2 = ReadI32(s);
  recio::GetIds<int32_t>(s, Contributors);
  // Fields a version lacks are not assigned. Version 41 supplies MeasureSums and RatingSum, while
  // RatedCount keeps the value it already had.
  if (version > 34) for (int32_t& v : MeasureSums) v = ReadI32(s);
  if (version > 40) RatingSum = ReadI32(s);
  if (version >= 42) RatedCount = ReadI32(s);
}

void TProjectStats::WriteToStream(TStream& s, uint16_t) const {
  WriteI32(s, ProjectId);
  WriteBody(s);
}

void TProjectStats::ReadFromStream(TStream& s, uint16_t version) {
  ProjectId = ReadI32(s);
  ReadBody(s, version);
}

void TProjectStats::WriteTableBlob(TStream& s, uint16_t) const { WriteBody(s); }
// The blob carries no id, so ProjectId must be set separately.
void TProjectStats::ReadTableBlob(TStream& s, uint16_t version) { ReadBody(s, version); }
