/*
 * Saves and loads time zones and defines their sort order, which also decides whether AddOrUpdate
 * replaces a zone or adds one.
 */
#include "core/records/EnumTimeZones.h"

#include <cstring>

#include "core/TextCase.h"

int32_t ZoneBias(const TZoneInfoBlock& info) {
  int32_t bias;
  // Copied bytewise because the block is a plain byte array with no alignment promised for an
  // int32.
  std::memcpy(&bias, info.data(), sizeof bias);
  return bias;
}

void TEnumTimeZone::WriteToStream(TStream& s, uint16_t) const {
  WriteStr(s, DisplayName);
  WriteStr(s, StandardName);
  WriteBuffer(s, ZoneInfo.data(), ZoneInfo.size());
}

void TEnumTimeZone::ReadFromStream(TStream& s, uint16_t) {
  ReadStr(s, DisplayName);
  ReadStr(s, StandardName);
  ReadBuffer(s, ZoneInfo.data(), ZoneInfo.size());
}

int TTimeZoneKeys::Compare(const TEnumTimeZone& zone, const Key& key) {
  if (int c = CompareValues(zone.Bias(), key.first)) return c;
  // Names differing only in case are equal here, so with the same bias they mean one zone.
  int c = CompareText(zone.StandardName, key.second);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TEnumTimeZone* TEnumTimeZones::AddOrUpdate(const TZoneInfoBlock& info, const std::string& displayName,
                                           const std::string& standardName) {
  auto zone = std::make_unique<TEnumTimeZone>();
  zone->ZoneInfo = info;
  zone->DisplayName = displayName;
  zone->StandardName = standardName;
  // The key's bias comes out of the block, so a block with a changed bias counts as another zone.
  return Merge(std::move(zone));
}
