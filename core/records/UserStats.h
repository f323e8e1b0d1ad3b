// Research statistics of a user: running totals of the pages browsed and the
// bookmarks made, overall (record type 45 in the user table, 69 in the project-user table) or in
// one project (`TUserProjectStats`, record type 69).
//
// Counters are int32; times are UTC date-times; seconds are whole seconds.
// `Sessions` has one line per session number seen (its decimal text) with
// the number of entries counted for it beside the line; only the lines are
// stored, so counts read back as 0.
//
// Stream form (v = record version; "with id" only in the record form, not in
// the table blob): OwnerId (with id), BookmarkCount, FlaggedCount, OtherCount,
// FlaggedSeconds, Sessions (one string of CR LF terminated lines), EntrySeconds,
// EntryCount, LatestActivity f64, MeasureSums 5 x int32, ActiveSeconds (v > 38),
// RatingSum (v > 40), RatedCount (v > 41), Extra (v > 91). A field the version
// does not carry keeps the value it had.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "core/records/RecordTags.h"
#include "core/records/StatsInputs.h"

// The 17 values both statistics classes report (index names below).
using TStatsSummary = std::array<int32_t, 17>;
enum : int {
  ssId = 0, ssEntryCount = 1, ssActiveSeconds = 2, ssValue3 = 3, ssEntrySeconds = 4, ssFlaggedSeconds = 5,
  ssBookmarkCount = 6, ssBookmarkCount2 = 7, ssOtherCount = 8, ssFlaggedCount = 9, ssMeasureSums = 10,
  ssRatingSum = 15, ssRatedCount = 16
};

struct TSessionLine {
  std::string Line;
  int32_t Count = 0;
  bool operator==(const TSessionLine&) const = default;
};

class TUserStats {
 public:
  static constexpr uint16_t Tag = rtUserStats;  // in the user table
  TUserStats() = default;
  virtual ~TUserStats() = default;

  virtual void Assign(const TUserStats& other);
  virtual void ReadFromStream(TStream& s, uint16_t version);
  virtual void WriteToStream(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  void WriteTableBlob(TStream& s, uint16_t version) const;

  void Clear();  // every counter, Sessions and LatestActivity; OwnerId stays
  void AddUrl(const TStatsEntry& entry, const TStatsBookmark* bookmark);
  void RemoveUrl(const TStatsEntry& entry);  // counts and seconds only
  void AddBookmark(const TStatsBookmark& bookmark);
  void RemoveBookmark(const TStatsBookmark& bookmark);
  void NoteBookmarkTime(const TStatsBookmark& bookmark);
  void NoteLastActivity(const TStatsEntry& entry, const TStatsBookmark* bookmark);
  void AddUrlTotals(const TStatsEntry& entry);
  void AddSession(int sessionNo);
  void AddUserProjectStats(const TStatsSession& session);
  void AddDuration(double days);
  void SubtractDuration(double days);
  const TStatsSummary& GetSummary();

  int32_t OwnerId = 0;
  int32_t BookmarkCount = 0, FlaggedCount = 0, OtherCount = 0, FlaggedSeconds = 0;
  std::vector<TSessionLine> Sessions;
  int32_t EntrySeconds = 0, EntryCount = 0;
  double LatestActivity = 0;
  int32_t MeasureSums[5] = {};
  int32_t RatingSum = 0, ActiveSeconds = 0, Extra = 0, RatedCount = 0;

  friend bool operator==(const TUserStats&, const TUserStats&) = default;

 protected:
  void ReadBody(TStream& s, uint16_t version);
  void WriteBody(TStream& s) const;

 private:
  TStatsSummary fSummary{};
};

class TUserProjectStats : public TUserStats {
 public:
  static constexpr uint16_t Tag = rtUserProjectStatsEx;
  void Assign(const TUserStats& other) override;
  void ReadFromStream(TStream& s, uint16_t version) override;  // ProjectId follows the inherited form
  void WriteToStream(TStream& s, uint16_t version) const override;

  int32_t ProjectId = 0;
  friend bool operator==(const TUserProjectStats&, const TUserProjectStats&) = default;
};

// The share of a user's attention (computed by the server). Record type 43.
struct TFocusQuotient {
  static constexpr uint16_t Tag = rtSessionStats;
  int32_t Quotient = 0;
  int32_t UserId = 0;
  void Assign(const TFocusQuotient& other) { *this = other; }
  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  bool operator==(const TFocusQuotient&) const = default;
};

// A user's time: own counters summed over the projects, and the projects'
// entry seconds summed, both as spans in days. Record type 42.
struct TUserPersonalTime {
  static constexpr uint16_t Tag = rtPersonalTime;
  double OwnTime = 0;
  double ProjectTime = 0;
  int32_t UserId = 0;
  void Assign(const TUserPersonalTime& other) { *this = other; }
  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  bool operator==(const TUserPersonalTime&) const = default;
};

// Sessions as stored: every line followed by CR LF.
std::string SessionLinesToText(const std::vector<TSessionLine>& lines);
// Lines split at CR, LF or CR LF, each with count 0; no line after a final break.
std::vector<TSessionLine> SessionLinesFromText(const std::string& text);
