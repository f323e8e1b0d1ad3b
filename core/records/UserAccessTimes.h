// TUserAccessTimes (record type 29): the weekly times at which a user may
// work, in the time zone the maps are meant in.
//
// A week map is 7 days of 6 bytes, day 0 Sunday; half-hour slot s of a day
// (0 = 00:00-00:30 ... 47 = 23:30-24:00) is bit s of the day's 48-bit
// little-endian value; a set bit allows work.
//
// The record form holds every field without version gates; the table-blob
// form holds RuleFlags and WorkTimes, from 68 the zone and its name, from 69
// PersonalTimes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/Streams.h"
#include "core/records/EnumTimeZones.h"
#include "core/records/RecordTags.h"

using TWeekMap = std::array<uint8_t, 42>;
// A calendar moment in eight u16 fields (year, month, weekday, day, hour,
// minute, second, millisecond): 16 bytes.
using TSystemTimeBytes = std::array<uint8_t, 16>;

// Whether the map allows the half-hour slot of the day (false out of range).
bool WeekMapAllows(const TWeekMap& map, int day, int slot);
void WeekMapSet(TWeekMap& map, int day, int slot, bool allowed);

struct TUserAccessTimes {
  static constexpr uint16_t Tag = rtAccessTimes;

  int32_t UserId = 0;
  int32_t ProjectId = 0;        // 0 = every project
  double ServerLocalTime = 0;   // when the server sent the record
  double ServerUtcTime = 0;
  TSystemTimeBytes ServerSystemTime{};
  uint32_t RuleFlags = 0;
  TWeekMap WorkTimes{};
  TWeekMap PersonalTimes{};
  TZoneInfoBlock TimeZone{};  // as time-zone records carry it
  std::string TimeZoneName;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  void Assign(const TUserAccessTimes& source) { *this = source; }
  friend bool operator==(const TUserAccessTimes&, const TUserAccessTimes&) = default;
};
