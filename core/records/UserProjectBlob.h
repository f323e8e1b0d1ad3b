// A user's state in one project (TUserProjectBlob, record type 9), stored by
// the server per user and project, and the summary derived from it
// (TUserProjectStatsBlob, record type 48). Timers are spans in days.
#pragma once

#include <cstdint>
#include <string>

#include "core/Streams.h"
#include "core/records/RecordTags.h"
#include "core/records/UrlSnapshots.h"

class TUserProjectBlob {
 public:
  static constexpr uint16_t Tag = rtUserProject;

  double Timer1 = 0;
  double Timer2 = 0;           // from 37
  std::string ResumeState;     // from 56: the page viewer's state
  double ForumLastView = 0;    // from 78
  double Timer3 = 0;           // from 91
  double Time6 = 0;            // from 96
  TUrlSnapshots Snapshots;     // from 99, as a whole record in a string; empty = none

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TUserProjectBlob& source) { *this = source; }
  friend bool operator==(const TUserProjectBlob&, const TUserProjectBlob&) = default;
};

struct TUserProjectStatsBlob {
  static constexpr uint16_t Tag = rtUserProjectStats;

  double Timer1 = 0;
  double Timer2 = 0;  // from 37
  uint32_t UserId = 0;
  uint32_t ProjectId = 0;
  double Timer3 = 0;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TUserProjectStatsBlob& source) { *this = source; }
  friend bool operator==(const TUserProjectStatsBlob&, const TUserProjectStatsBlob&) = default;
};
