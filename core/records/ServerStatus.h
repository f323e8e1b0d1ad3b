// The project server's status log: timed lines (connections, logons,
// backups, errors) that the server console shows and that a client with the
// right may follow live.
//
// A line (record type 78): Kind u32 (low 4 bits 0..6 select icon and colour;
// bit 0x10: show no time), Text, Time f64 (UTC). The log keeps at most 1000
// lines in order of arrival; the 1001st drops the oldest. List stream (record
// type 5): u32 count, then the lines, each in its own envelope.
//
// Events (HookId, 168 for the server's log and for the client's copy): add
// with the new count as data, delete with 0 (the oldest line went),
// pre-clear and clear. They carry numbers only, so a handler on another
// thread reads the line by index and must tolerate one that is gone.
//
// Threads: the server thread writes through Log, the console reads; every
// operation holds the log's re-entrant lock (Lock/Unlock for a caller's walk).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "core/Streams.h"
#include "core/records/GrowArray.h"
#include "core/records/RecordTags.h"

constexpr int kMaxStatusLines = 1000;
constexpr uint32_t kStatusNoTime = 0x10;
constexpr uint32_t kStatusDateKind = 5;  // the kind of the "Local Server Date and Time" line

struct TStatusItemRec {
  static constexpr uint16_t Tag = rtStatusLine;
  uint32_t Kind = 0;
  std::string Text;
  double Time = 0;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  bool operator==(const TStatusItemRec&) const = default;
};

class TServerStatus {
 public:
  static constexpr uint16_t Tag = rtServerStatus;

  TServerStatus();  // CurrentDay = today (local)
  ~TServerStatus();

  uint32_t HookId = 0;
  int32_t CurrentDay = 0;  // local date of the last line added through Log
  int32_t WriteStart = 0, WriteCount = 0;

  // The server's way in: a line of a new local day is preceded by a date line.
  void Log(const TStatusItemRec& line);
  void Add(const TStatusItemRec& line);
  // A copy of the line at the index; false outside the log.
  bool GetItem(int index, TStatusItemRec& line) const;
  int Count() const;
  void Clear();

  // Writes lines start..start+count-1 (clipped to the log) as one record of
  // type 5; the number written, -1 when the stream failed.
  int WriteRange(int start, int count, uint16_t version, TStream& s);
  bool SaveToStream(TStream& s, uint16_t version) { return WriteRange(0, Count(), version, s) >= 0; }
  // Reads a type 5 record, adding every line (an add event each).
  bool LoadFromStream(TStream& s);
  // The reader of a type 5 payload.
  void ReadFromStream(TStream& s, uint16_t version);

  void Lock() const { fLock.lock(); }
  void Unlock() const { fLock.unlock(); }

 private:
  void Announce(int32_t change, intptr_t data) const;
  TGrowArray<TStatusItemRec> fLines;
  mutable std::recursive_mutex fLock;
};

// "Saturday 12Dec2026 14:05" for a local date-time.
std::string FormatStatusDate(double local);
