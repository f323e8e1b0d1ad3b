/*
 * Keeps a bounded log of timed lines, announces its changes and streams any stretch of it. Log
 * adds a date line where the local day changes and passes everything to Add, the one place that
 * appends lines and evicts the oldest. Loading goes straight to Add, so it inserts no date lines
 * of its own and leaves CurrentDay alone.
 */
#include "core/records/ServerStatus.h"

#include <fmt/format.h>

#include <cmath>

#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/debug.h"
#include "core/records/RecordCollection.h"
#include "core/records/RecordIO.h"

namespace {

const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Floor rather than a plain cast, so that times before day 0 fall on the right day: -0.25 belongs
// to day -1, not 0.
int32_t LocalDay(double utc) { return static_cast<int32_t>(std::floor(UTCToLocal(utc))); }

}  // namespace

std::string FormatStatusDate(double local) {
  TDateFields f = DecodeDateTime(local);
  // Month 1 becomes index 0 and month 12 index 11; the remainder keeps even a month 0 inside the
  // table.
  return fmt::format("{} {:02d}{}{:04d} {:02d}:{:02d}", kDayNames[f.DayOfWeek % 7], f.Day,
                     kMonthNames[(f.Month + 11) % 12], f.Year, f.Hour, f.Minute);
}

void TStatusItemRec::WriteToStream(TStream& s, uint16_t) const {
  WriteU32(s, Kind);
  WriteStr(s, Text);
  WriteF64(s, Time);
}

void TStatusItemRec::ReadFromStream(TStream& s, uint16_t) {
  Kind = ReadU32(s);
  ReadStr(s, Text);
  Time = ReadF64(s);
}

TServerStatus::TServerStatus() : CurrentDay(LocalDay(NowUTC())) {}

TServerStatus::~TServerStatus() = default;

void TServerStatus::Announce(int32_t change, intptr_t data) const {
  AnnounceChange(this, HookId, change, data, {}, data);
}

void TServerStatus::Log(const TStatusItemRec& line) {
  if (TraceOn) DS(line.Text);
  // Held over both adds, so no other thread's line lands between a date line and the line it
  // introduces; Add locks again, which the recursive mutex permits.
  std::lock_guard guard(fLock);
  int32_t day = LocalDay(line.Time);
  // A difference either way counts, so a line dated earlier than the last one also gets a date
  // line.
  if (day != CurrentDay) {
    CurrentDay = day;
    TStatusItemRec date;
    date.Kind = kStatusDateKind;
    date.Text = "Local Server Date and Time is " + FormatStatusDate(UTCToLocal(line.Time));
    date.Time = line.Time;
    Add(date);
  }
  Add(line);
}

void TServerStatus::Add(const TStatusItemRec& line) {
  std::lock_guard guard(fLock);
  if (fLines.Count() >= static_cast<size_t>(kMaxStatusLines)) {
    // The delete is announced before the erase and the add after the append; on a full log the add
    // reports 1000 again.
    Announce(ccDelete, 0);
    fLines.Erase(0);
  }
  fLines.Append(line);
  Announce(ccAdd, static_cast<intptr_t>(fLines.Count()));
}

bool TServerStatus::GetItem(int index, TStatusItemRec& line) const {
  std::lock_guard guard(fLock);
  if (index < 0 || index >= static_cast<int>(fLines.Count())) return false;
  line = fLines[static_cast<size_t>(index)];
  return true;
}

int TServerStatus::Count() const {
  std::lock_guard guard(fLock);
  return static_cast<int>(fLines.Count());
}

void TServerStatus::Clear() {
  std::lock_guard guard(fLock);
  Announce(ccPreClear, 0);
  fLines.Clear();
  Announce(ccClear, 0);
}

int TServerStatus::WriteRange(int start, int count, uint16_t version, TStream& s) {
  std::lock_guard guard(fLock);
  int total = static_cast<int>(fLines.Count());
  if (start < 0) start = 0;
  // With 10 lines, start 8 and count 5 give 2; start 12 gives -2, which the next line raises to 0.
  if (count > total - start) count = total - start;
  if (count < 0) count = 0;
  WriteStart = start;
  WriteCount = count;
  bool ok = SaveBlock(s, version, Tag, [&](TStream& p, uint16_t v) {
    WriteU32(p, static_cast<uint32_t>(count));
    for (int i = start; i < start + count; ++i) recio::PutRecord(p, v, TStatusItemRec::Tag, fLines[static_cast<size_t>(i)]);
  });
  return ok ? count : -1;
}

// Lines are added as they are read; a line whose envelope fails ends the
// block (the rest cannot be found), with what came before kept.
void TServerStatus::ReadFromStream(TStream& s, uint16_t version) {
  uint32_t count = recio::GetCount(s, records_detail::MinEntryBytes(version));
  for (uint32_t i = 0; i < count; ++i) {
    TStatusItemRec line;
    recio::GetRecord(s, version, TStatusItemRec::Tag, line);
    Add(line);
  }
}

bool TServerStatus::LoadFromStream(TStream& s) {
  return LoadBlock(s, Tag, [this](TStream& p, uint16_t v) { ReadFromStream(p, v); });
}
