// The weekly access-time rule (core/AccessWeek.h).
#include "core/AccessWeek.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/records/EnumTimeZones.h"

namespace {

constexpr int64_t kMsPerHalfHour = 30 * 60 * 1000;
constexpr int64_t kSlotsPerWeek = 7 * 48;

int32_t Get32(const TZoneInfoBlock& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t Get16(const TZoneInfoBlock& b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// A date field group: year, month, weekday, occurrence, hour, minute,
// second, millisecond. The year (a one-off date) is not kept: rules are annual.
TZoneRule RuleAt(const TZoneInfoBlock& b, size_t at) {
  TZoneRule r;
  r.Month = Get16(b, at + 2);
  r.DayOfWeek = Get16(b, at + 4);
  r.Occurrence = Get16(b, at + 6);
  r.Hour = Get16(b, at + 8);
  r.Minute = Get16(b, at + 10);
  r.Second = Get16(b, at + 12);
  r.Millis = Get16(b, at + 14);
  return r;
}

}  // namespace

TZoneInfo ZoneInfoFromBlock(const TZoneInfoBlock& block) {
  TZoneInfo z;
  z.Bias = Get32(block, tzBias);
  z.StandardDate = RuleAt(block, tzStdDate);
  z.StandardBias = Get32(block, tzStdBias);
  z.DaylightDate = RuleAt(block, tzDstDate);
  z.DaylightBias = Get32(block, tzDstBias);
  // A rule outside the calendar is no rule: the zone keeps its plain bias.
  if (z.DaylightDate.Month > 12 || z.StandardDate.Month > 12) z.DaylightDate.Month = z.StandardDate.Month = 0;
  return z;
}

bool WeekSlotOf(double local, int& day, int& halfHour) {
  // Whole milliseconds since Sunday 31 December 1899 00:00.
  const double ms = std::round((local - 1.0) * static_cast<double>(kMsPerDay));
  if (!std::isfinite(ms) || std::fabs(ms) > 1e17) return false;
  int64_t slot = static_cast<int64_t>(ms) / kMsPerHalfHour;
  if (static_cast<int64_t>(ms) % kMsPerHalfHour < 0) --slot;  // floor for dates before the origin
  slot %= kSlotsPerWeek;
  if (slot < 0) slot += kSlotsPerWeek;
  day = static_cast<int>(slot / 48);
  halfHour = static_cast<int>(slot % 48);
  return true;
}

bool IsPersonalProject(const TEnumProject& project) { return project.Kind == 8 || (project.Flags & 0x04) != 0; }

bool AccessTimeAllows(const TUserAccessTimes& rules, bool personal, double utc, double& local) {
  local = UTCToZoneTime(utc, ZoneInfoFromBlock(rules.TimeZone));
  int day = 0, halfHour = 0;
  if (local == 0 || !WeekSlotOf(local, day, halfHour)) return false;
  return WeekMapAllows(personal ? rules.PersonalTimes : rules.WorkTimes, day, halfHour);
}

TAccessLeft AccessTimeLeft(const TUserAccessTimes& rules, bool personal, double utc) {
  if (personal && (rules.RuleFlags & 1) != 0) return {};
  const TWeekMap& map = personal ? rules.PersonalTimes : rules.WorkTimes;
  const double local = UTCToZoneTime(utc, ZoneInfoFromBlock(rules.TimeZone));
  int day = 0, halfHour = 0;
  if (local == 0 || !WeekSlotOf(local, day, halfHour)) return {true, 1000};
  if (!WeekMapAllows(map, day, halfHour)) return {true, 1000};
  // Milliseconds already gone in the current slot.
  const int64_t ms = static_cast<int64_t>(std::round((local - 1.0) * static_cast<double>(kMsPerDay)));
  int64_t used = ms % kMsPerHalfHour;
  if (used < 0) used += kMsPerHalfHour;
  // The first day runs from the current slot to 47, the seven after it from 0.
  const int walk = (48 - halfHour) + 7 * 48;
  for (int step = 1; step < walk; ++step) {
    const int slot = halfHour + step;
    if (WeekMapAllows(map, (day + slot / 48) % 7, slot % 48)) continue;
    return {true, std::max<int64_t>(10, step * kMsPerHalfHour - used)};
  }
  return {};
}
