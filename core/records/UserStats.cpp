/*
 * Maintains a user's research totals, overall or for one project, and stores them. Entries,
 * bookmarks and whole sessions are added to the same counters, while LatestActivity only moves
 * forward until Clear, Assign or a read replaces it. WriteBody and ReadBody hold the fields shared
 * by the record form and the table blob; the record form puts the ids around them. GetSummary
 * copies the counters into a fixed array for reporting.
 */
#include "core/records/UserStats.h"

#include <algorithm>
#include <cmath>

#include "core/VersionedRecord.h"
#include "core/records/StatsTotal.h"

namespace {

void WriteSums(TStream& s, const int32_t (&sums)[5]) {
  for (int32_t v : sums) WriteI32(s, v);
}

void ReadSums(TStream& s, int32_t (&sums)[5]) {
  for (int32_t& v : sums) v = ReadI32(s);
}

int64_t DaysToSeconds(double days) {
  // Halves go to the even second, as the counters always did; a span beyond
  // any total is cut to one that still overflows none.
  const double seconds = std::nearbyint(days * 86400.0);
  // Only NaN differs from itself; it must be caught here because clamp would let it through and
  // converting it to an integer is undefined.
  if (seconds != seconds) return 0;
  // The limit of 4e18 lies well below the int64 maximum of about 9.2e18, so the result can be
  // negated and added to an int32 total without overflow.
  return static_cast<int64_t>(std::clamp(seconds, -4e18, 4e18));
}

}  // namespace

std::string SessionLinesToText(const std::vector<TSessionLine>& lines) {
  std::string text;
  for (const auto& line : lines) text += line.Line + "\r\n";
  return text;
}

std::vector<TSessionLine> SessionLinesFromText(const std::string& text) {
  std::vector<TSessionLine> lines;
  size_t i = 0;
  // Each pass takes one line and one break. In "12", CR LF, "15", the CR and the LF are skipped
  // together, giving "12" and "15"; with two breaks in a row, the empty line between them is kept.
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos) end = text.size();
    lines.push_back({text.substr(i, end - i), 0});
    i = end;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

// ---------------------------------------------------------------------------
// TUserStats

void TUserStats::Assign(const TUserStats& other) {
  // Clear also zeroes fSummary, which is not copied because GetSummary fills it afresh on each
  // call.
  Clear();
  OwnerId = other.OwnerId;
  BookmarkCount = other.BookmarkCount;
  FlaggedCount = other.FlaggedCount;
  OtherCount = other.OtherCount;
  FlaggedSeconds = other.FlaggedSeconds;
  Sessions = other.Sessions;
  EntrySeconds = other.EntrySeconds;
  EntryCount = other.EntryCount;
  LatestActivity = other.LatestActivity;
  for (int i = 0; i < 5; ++i) MeasureSums[i] = other.MeasureSums[i];
  RatingSum = other.RatingSum;
  ActiveSeconds = other.ActiveSeconds;
  Extra = other.Extra;
  RatedCount = other.RatedCount;
}

void TUserStats::WriteBody(TStream& s) const {
  WriteI32(s, BookmarkCount);
  WriteI32(s, FlaggedCount);
  WriteI32(s, OtherCount);
  WriteI32(s, FlaggedSeconds);
  WriteStr(s, SessionLinesToText(Sessions));
  WriteI32(s, EntrySeconds);
  WriteI32(s, EntryCount);
  WriteF64(s, LatestActivity);
  WriteSums(s, MeasureSums);
  WriteI32(s, ActiveSeconds);
  WriteI32(s, RatingSum);
  WriteI32(s, RatedCount);
  WriteI32(s, Extra);
}

void TUserStats::ReadBody(TStream& s, uint16_t version) {
  BookmarkCount = ReadI32(s);
  FlaggedCount = ReadI32(s);
  OtherCount = ReadI32(s);
  FlaggedSeconds = ReadI32(s);
  Sessions = SessionLinesFromText(ReadStr(s));
  EntrySeconds = ReadI32(s);
  EntryCount = ReadI32(s);
  LatestActivity = ReadF64(s);
  ReadSums(s, MeasureSums);
  // The tail grew in this order, so the gates must rise with it: version 41 has ActiveSeconds and
  // RatingSum but neither RatedCount nor Extra. WriteBody has no gates and always writes all four,
  // which suits a reader from version 92 on.
  if (version > 38) ActiveSeconds = ReadI32(s);
  if (version > 40) RatingSum = ReadI32(s);
  if (version > 41) RatedCount = ReadI32(s);
  if (version > 91) Extra = ReadI32(s);
}

void TUserStats::WriteToStream(TStream& s, uint16_t) const {
  WriteI32(s, OwnerId);
  WriteBody(s);
}

void TUserStats::ReadFromStream(TStream& s, uint16_t version) {
  OwnerId = ReadI32(s);
  ReadBody(s, version);
}

void TUserStats::WriteTableBlob(TStream& s, uint16_t) const { WriteBody(s); }
void TUserStats::ReadTableBlob(TStream& s, uint16_t version) { ReadBody(s, version); }

void TUserStats::Clear() {
  BookmarkCount = FlaggedCount = OtherCount = FlaggedSeconds = 0;
  Sessions.clear();
  EntrySeconds = EntryCount = 0;
  LatestActivity = 0;
  for (int32_t& v : MeasureSums) v = 0;
  RatingSum = ActiveSeconds = Extra = RatedCount = 0;
  fSummary.fill(0);
}

// Counts one page visit. A flagged top-level page of 30 seconds adds 1 to EntryCount and
// FlaggedCount and 30 to FlaggedSeconds and, through AddUrlTotals, to EntrySeconds. For a frame
// only the counts and the measures grow.
void TUserStats::AddUrl(const TStatsEntry& entry, const TStatsBookmark* bookmark) {
  ++EntryCount;
  if (entry.Flags & 0x40) {
    ++FlaggedCount;
    if (entry.FrameLevel == 0) AddToTotal(FlaggedSeconds, entry.Seconds);
  } else {
    ++OtherCount;
  }
  AddUrlTotals(entry);
  NoteLastActivity(entry, bookmark);
  AddSession(entry.SessionNo);
}

// Takes back the counts, seconds and measures of AddUrl. LatestActivity, the ratings and Sessions
// stay, as a maximum cannot be undone from one entry alone. The casts come before the minus so
// that the negation is done in 64 bits.
void TUserStats::RemoveUrl(const TStatsEntry& entry) {
  --EntryCount;
  if (entry.Flags & 0x40) {
    --FlaggedCount;
    if (entry.FrameLevel == 0) AddToTotal(FlaggedSeconds, -static_cast<int64_t>(entry.Seconds));
  } else {
    --OtherCount;
  }
  if (entry.FrameLevel == 0) AddToTotal(EntrySeconds, -static_cast<int64_t>(entry.Seconds));
  for (int i = 0; i < 5; ++i) AddToTotal(MeasureSums[i], -static_cast<int64_t>(entry.Measures[i]));
}

void TUserStats::AddUrlTotals(const TStatsEntry& entry) {
  if (entry.FrameLevel == 0) AddToTotal(EntrySeconds, entry.Seconds);
  for (int i = 0; i < 5; ++i) AddToTotal(MeasureSums[i], entry.Measures[i]);
}

void TUserStats::NoteLastActivity(const TStatsEntry& entry, const TStatsBookmark* bookmark) {
  if (entry.Time > LatestActivity) LatestActivity = entry.Time;
  // The bookmark may be null. A rating is added on every call, so RatedCount counts visits to
  // rated bookmarks, not distinct bookmarks.
  if (bookmark && bookmark->IsRated()) {
    ++RatedCount;
    AddToTotal(RatingSum, bookmark->Rating);
  }
}

void TUserStats::AddSession(int sessionNo) {
  std::string line = std::to_string(sessionNo);
  // Sessions are matched by their decimal text. A line read from storage starts at count 0 and
  // goes to 1 here, just as a new line starts at 1.
  for (auto& known : Sessions) {
    if (known.Line == line) {
      ++known.Count;
      return;
    }
  }
  Sessions.push_back({std::move(line), 1});
}

void TUserStats::AddBookmark(const TStatsBookmark& bookmark) {
  if (!bookmark.Counts()) return;
  ++BookmarkCount;
  NoteBookmarkTime(bookmark);
}

void TUserStats::RemoveBookmark(const TStatsBookmark&) { --BookmarkCount; }

void TUserStats::NoteBookmarkTime(const TStatsBookmark& bookmark) {
  if (!bookmark.Counts()) return;
  // A change counts as the owner's activity only if the owner made it. With LatestActivity 100,
  // creation at 90 and a change at 120, the result is 120 for the owner's change and stays 100 for
  // another user's.
  if (bookmark.ModifierId == OwnerId && bookmark.LastModified > LatestActivity)
    LatestActivity = bookmark.LastModified;
  else if (bookmark.CreatedTime > LatestActivity)
    LatestActivity = bookmark.CreatedTime;
}

void TUserStats::AddUserProjectStats(const TStatsSession& session) {
  // Bit 0x01 keeps the session number out of Sessions, yet the session's totals are still added
  // below. AddSession raises the line's count by one, however many entries the session holds.
  if (!(session.SessionFlags & 0x01)) AddSession(session.SessionNo);
  AddToTotal(EntrySeconds, session.EntrySeconds);
  AddToTotal(EntryCount, session.EntryCount);
  AddToTotal(FlaggedCount, session.FlaggedCount);
  AddToTotal(OtherCount, session.OtherCount);
  AddToTotal(FlaggedSeconds, session.FlaggedSeconds);
  AddToTotal(BookmarkCount, session.BookmarkCount);
  AddToTotal(ActiveSeconds, session.ActiveSeconds);
  if (session.LastChange > LatestActivity) LatestActivity = session.LastChange;
}

void TUserStats::AddDuration(double days) { AddToTotal(ActiveSeconds, DaysToSeconds(days)); }
void TUserStats::SubtractDuration(double days) { AddToTotal(ActiveSeconds, -DaysToSeconds(days)); }

// The returned reference is to a member that the next call overwrites, so a caller that wants to
// compare two states must copy it. Slot 3 is always 0, the bookmark count fills slots 6 and 7, and
// the measures take 10 to 14.
const TStatsSummary& TUserStats::GetSummary() {
  fSummary[ssId] = OwnerId;
  fSummary[ssEntryCount] = EntryCount;
  fSummary[ssActiveSeconds] = ActiveSeconds;
  fSummary[ssValue3] = 0;
  fSummary[ssEntrySeconds] = EntrySeconds;
  fSummary[ssFlaggedSeconds] = FlaggedSeconds;
  fSummary[ssBookmarkCount] = BookmarkCount;
  fSummary[ssBookmarkCount2] = BookmarkCount;
  fSummary[ssOtherCount] = OtherCount;
  fSummary[ssFlaggedCount] = FlaggedCount;
  for (int i = 0; i < 5; ++i) fSummary[ssMeasureSums + i] = MeasureSums[i];
  fSummary[ssRatingSum] = RatingSum;
  fSummary[ssRatedCount] = RatedCount;
  return fSummary;
}

// ---------------------------------------------------------------------------
// TUserProjectStats

void TUserProjectStats::Assign(const TUserStats& other) {
  TUserStats::Assign(other);
  // A source that is a plain TUserStats has no project, so ProjectId then keeps its value.
  if (auto* project = dynamic_cast<const TUserProjectStats*>(&other)) ProjectId = project->ProjectId;
}

void TUserProjectStats::ReadFromStream(TStream& s, uint16_t version) {
  TUserStats::ReadFromStream(s, version);
  // ProjectId comes after the inherited fields and has no gate. The table blob functions are
  // inherited unchanged and carry neither OwnerId nor ProjectId, so both must be set separately
  // after reading a blob.
  ProjectId = ReadI32(s);
}

void TUserProjectStats::WriteToStream(TStream& s, uint16_t version) const {
  TUserStats::WriteToStream(s, version);
  WriteI32(s, ProjectId);
}

// ---------------------------------------------------------------------------
// Small statistics records

void TFocusQuotient::WriteToStream(TStream& s, uint16_t) const {
  // Both fields are int32, so a change of order on one side only would swap them without any read
  // error.
  WriteI32(s, Quotient);
  WriteI32(s, UserId);
}

void TFocusQuotient::ReadFromStream(TStream& s, uint16_t) {
  Quotient = ReadI32(s);
  UserId = ReadI32(s);
}

void TUserPersonalTime::WriteToStream(TStream& s, uint16_t) const {
  WriteF64(s, OwnTime);
  WriteF64(s, ProjectTime);
  WriteI32(s, UserId);
}

void TUserPersonalTime::ReadFromStream(TStream& s, uint16_t) {
  OwnTime = ReadF64(s);
  ProjectTime = ReadF64(s);
  UserId = ReadI32(s);
}
