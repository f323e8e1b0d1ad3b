// The time zones offered for users' access times.
//
// TEnumTimeZone (record type 72): DisplayName, StandardName, then the zone's
// 172-byte rule block in the layout zone records carry everywhere: int32
// bias (minutes, UTC = local + bias), 64-byte standard name (UTF-16), 16-byte
// standard date, int32 standard bias, 64-byte daylight name, 16-byte
// daylight date, int32 daylight bias.
//
// TEnumTimeZones (list type 40): u32 count, zones (type 72), sorted by bias
// (ascending, signed), then StandardName (ignoring case). It announces nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

// Offsets inside the 172-byte zone block.
constexpr size_t tzBias = 0, tzStdName = 4, tzStdDate = 68, tzStdBias = 84, tzDstName = 88, tzDstDate = 152,
                 tzDstBias = 168;

using TZoneInfoBlock = std::array<uint8_t, 172>;

int32_t ZoneBias(const TZoneInfoBlock& info);  // the first field

class TEnumTimeZone {
 public:
  static constexpr uint16_t Tag = rtTimeZone;

  std::string DisplayName;
  std::string StandardName;
  TZoneInfoBlock ZoneInfo{};

  int32_t Bias() const { return ZoneBias(ZoneInfo); }
  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TEnumTimeZone& other) { *this = other; }
  friend bool operator==(const TEnumTimeZone&, const TEnumTimeZone&) = default;
};

struct TTimeZoneKeys {
  using Key = std::pair<int32_t, std::string>;  // bias, standard name
  static constexpr bool Sorted = true;
  static Key KeyOf(const TEnumTimeZone& zone) { return {zone.Bias(), zone.StandardName}; }
  static int Compare(const TEnumTimeZone& zone, const Key& key);
  static bool Valid(const TEnumTimeZone&) { return true; }
};

class TEnumTimeZones : public TRecordCollection<TEnumTimeZone, TTimeZoneKeys> {
 public:
  TEnumTimeZones() : TRecordCollection(rtTimeZones, rtTimeZone) {}

  TEnumTimeZone* FindByBiasAndName(int32_t bias, const std::string& standardName) const {
    return FindById({bias, standardName});
  }
  // Overwrites the zone with this bias and standard name, or inserts it at its place.
  TEnumTimeZone* AddOrUpdate(const TZoneInfoBlock& info, const std::string& displayName,
                             const std::string& standardName);

 protected:
  void WriteListHead(TStream&, uint16_t) const override {}
  void ReadListHead(TStream&, uint16_t) override {}
};
