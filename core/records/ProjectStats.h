// Research statistics of a project (record type 44): the 17-value summary
// (see UserStats.h) kept up to date in place as entries and bookmarks are
// added and removed, the contributors (user ids, descending, distinct, >= 1),
// and the switch that the project import turns off while it copies history.
//
// Stream form (v = record version): ProjectId (record form only, not in the
// table blob), the summary (17 x int32), BookmarkCount, the two carried values,
// the second EntrySeconds, the second EntryCount, int32 n and n contributor ids,
// then MeasureSums 5 x int32 (v > 34), RatingSum (v > 40), RatedCount (v >= 42).
#pragma once

#include <cstdint>

#include "core/Streams.h"
#include "core/records/GrowArray.h"
#include "core/records/StatsInputs.h"
#include "core/records/UserStats.h"

class TProjectStats {
 public:
  static constexpr uint16_t Tag = rtProjectStats;
  TProjectStats() = default;
  virtual ~TProjectStats() = default;

  virtual void NoteBookmark(const TStatsBookmark& bookmark);
  virtual void AddBookmark(const TStatsBookmark& bookmark);
  virtual void RemoveBookmark(const TStatsBookmark& bookmark);
  virtual void AddUrl(const TStatsEntry& entry, const TStatsBookmark* bookmark);
  virtual void RemoveUrl(const TStatsEntry& entry, const TStatsBookmark* bookmark);

  void Clear();  // everything but ProjectId and the counting switch
  void AddContributor(int32_t user);
  void Assign(const TProjectStats& other);
  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  const TStatsSummary& GetSummary();
  const TStatsSummary& Summary() const { return fSummary; }

  int32_t ProjectId = 0;
  int32_t BookmarkCount = 0;
  TSortedIds<int32_t, true> Contributors;
  int32_t MeasureSums[5] = {};
  int32_t RatingSum = 0, RatedCount = 0;
  int32_t Carried1 = 0, Carried2 = 0;
  int32_t EntrySeconds2 = 0, EntryCount2 = 0;
  bool Counting = true;

  friend bool operator==(const TProjectStats&, const TProjectStats&) = default;

 private:
  void WriteBody(TStream& s) const;
  void ReadBody(TStream& s, uint16_t version);
  TStatsSummary fSummary{};
};
