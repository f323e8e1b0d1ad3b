/*
 * Keeps the running totals of one session and its table blob. Adding and removing an entry share
 * CountUrl, which gets the direction as a sign, so that both touch the same totals. Fields in the
 * blob are read in the order they are written, with the later ones gated by version.
 */
#include "core/records/UserSession.h"

#include <cmath>

#include "core/TimeUtils.h"
#include "core/records/EnumURLs.h"
#include "core/records/RecordIO.h"
#include "core/records/StatsTotal.h"

using namespace recio;

void TUserSession::WriteTableBlob(TStream& s, uint16_t version) const {
  Put(s, ProjectId);
  Put(s, StartTime);
  Put(s, EndTime);
  Put(s, Note);
  Put(s, EntryCount);
  Put(s, EntrySeconds);
  Put(s, FlaggedCount);
  Put(s, FlaggedSeconds);
  Put(s, OtherCount);
  Put(s, OtherSeconds);
  Put(s, BookmarkCount);
  Put(s, SessionFlags);
  Put(s, LastChange);
  Put(s, ActiveSeconds);
  Put(s, Extra);
}

void TUserSession::ReadTableBlob(TStream& s, uint16_t version) {
  Get(s, ProjectId);
  Get(s, StartTime);
  Get(s, EndTime);
  Get(s, Note);
  Get(s, EntryCount);
  Get(s, EntrySeconds);
  Get(s, FlaggedCount);
  Get(s, FlaggedSeconds);
  Get(s, OtherCount);
  Get(s, OtherSeconds);
  ReadSince(s, version, 64, BookmarkCount);
  ReadSince(s, version, 77, SessionFlags);
  ReadSince(s, version, 79, LastChange);
  ReadSince(s, version, 100, ActiveSeconds);
  ReadSince(s, version, 101, Extra);
}

void TUserSession::CountUrl(const TEnumUrl& entry, int sign) {
  // Frame entries count as entries but bring no time: a frame of 30 seconds adds 1 and 0, a
  // top-level page 1 and 30. RemoveUrl passes -1 and so takes off 1 and 30.
  const int64_t seconds = entry.FrameLevel == 0 ? int64_t{entry.Seconds} * sign : 0;
  AddToTotal(EntryCount, sign);
  AddToTotal(EntrySeconds, seconds);
  if (entry.Flags & kFlaggedEntry) {
    AddToTotal(FlaggedCount, sign);
    AddToTotal(FlaggedSeconds, seconds);
  } else {
    AddToTotal(OtherCount, sign);
    AddToTotal(OtherSeconds, seconds);
  }
  LastChange = NowUTC();
}

void TUserSession::AddBookmark() {
  ++BookmarkCount;
  LastChange = NowUTC();
}

void TUserSession::RemoveBookmark() {
  --BookmarkCount;
  LastChange = NowUTC();
}

void TUserSession::AddDuration(double days) {
  AddToTotal(ActiveSeconds, DaysToTotalSeconds(days));
  LastChange = NowUTC();
}

void TUserSession::SubtractDuration(double days) {
  // The span is converted before it is negated, so the same whole seconds come off that
  // AddDuration put on.
  AddToTotal(ActiveSeconds, -DaysToTotalSeconds(days));
  LastChange = NowUTC();
}
