/*
 * Tests and sets half-hour bits in the week maps, and streams the access record in two layouts.
 * The record form and the table blob order their fields differently, so each must be read by its
 * own counterpart.
 */
#include "core/records/UserAccessTimes.h"

#include "core/records/RecordIO.h"

using namespace recio;

namespace {
constexpr int kDays = 7, kSlots = 48, kDayBytes = 6;
// Slot 48 must be refused: it would land in the next day's first byte, or for day 6 at index 42,
// past the end of the map.
bool InRange(int day, int slot) { return day >= 0 && day < kDays && slot >= 0 && slot < kSlots; }
}  // namespace

bool WeekMapAllows(const TWeekMap& map, int day, int slot) {
  if (!InRange(day, slot)) return false;
  // Day 1, slot 19 (Monday 09:30) is byte 1 * 6 + 2 = 8, bit 3.
  return (map[day * kDayBytes + slot / 8] >> (slot % 8)) & 1;
}

void WeekMapSet(TWeekMap& map, int day, int slot, bool allowed) {
  if (!InRange(day, slot)) return;
  uint8_t& byte = map[day * kDayBytes + slot / 8];
  uint8_t bit = static_cast<uint8_t>(1u << (slot % 8));
  byte = allowed ? (byte | bit) : (byte & ~bit);
}

void TUserAccessTimes::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, UserId);
  Put(s, ProjectId);
  Put(s, ServerLocalTime);
  Put(s, ServerUtcTime);
  Put(s, ServerSystemTime);
  Put(s, RuleFlags);
  Put(s, WorkTimes);
  Put(s, PersonalTimes);
  Put(s, TimeZone);
  Put(s, TimeZoneName);
}

void TUserAccessTimes::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, UserId);
  Get(s, ProjectId);
  Get(s, ServerLocalTime);
  Get(s, ServerUtcTime);
  Get(s, ServerSystemTime);
  Get(s, RuleFlags);
  Get(s, WorkTimes);
  Get(s, PersonalTimes);
  Get(s, TimeZone);
  Get(s, TimeZoneName);
}

void TUserAccessTimes::WriteTableBlob(TStream& s, uint16_t version) const {
  Put(s, RuleFlags);
  Put(s, WorkTimes);
  Put(s, TimeZone);
  Put(s, TimeZoneName);
  // Comes last because the reader expects it only from 69; a version 68 blob ends after the zone
  // name.
  Put(s, PersonalTimes);
}

void TUserAccessTimes::ReadTableBlob(TStream& s, uint16_t version) {
  Get(s, RuleFlags);
  Get(s, WorkTimes);
  ReadSince(s, version, 68, TimeZone);
  ReadSince(s, version, 68, TimeZoneName);
  ReadSince(s, version, 69, PersonalTimes);
}
