// The weekly access-time rule client and server share: week slots of a
// local moment, personal projects, and how long access lasts from a moment
// on in a zone with daylight saving time.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "core/AccessWeek.h"

namespace {

double AccessWeekAt(int year, int month, int day, int hour, int minute, int second = 0) {
  TDateFields f;
  f.Year = year, f.Month = month, f.Day = day, f.Hour = hour, f.Minute = minute, f.Second = second;
  double t = 0;
  EXPECT_TRUE(TryEncodeDateTime(f, t));
  return t;
}

// Central European rules: UTC+1, summer time from the last Sunday of March
// 02:00 to the last Sunday of October 03:00.
TZoneInfoBlock BerlinZoneBlock() {
  TZoneInfoBlock b{};
  auto put32 = [&b](size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
  auto putRule = [&b](size_t at, uint16_t month, uint16_t hour) {
    const uint16_t fields[8] = {0, month, 0, 5, hour, 0, 0, 0};
    std::memcpy(b.data() + at, fields, sizeof fields);
  };
  put32(tzBias, -60);
  putRule(tzStdDate, 10, 3);
  put32(tzStdBias, 0);
  putRule(tzDstDate, 3, 2);
  put32(tzDstBias, -60);
  return b;
}

// Rules allowing every slot except those listed (day, slot) of the grid.
TUserAccessTimes RulesWithout(std::initializer_list<std::pair<int, int>> closed, bool personalGrid = false) {
  TUserAccessTimes rules;
  rules.TimeZone = BerlinZoneBlock();
  TWeekMap& map = personalGrid ? rules.PersonalTimes : rules.WorkTimes;
  map.fill(0xFF);
  for (auto [day, slot] : closed) WeekMapSet(map, day, slot, false);
  return rules;
}

}  // namespace

TEST(AccessWeek, SundayIsDayZeroAndSlotsStartOnTheHalfHour) {
  struct TCase {
    double Local;
    int Day, HalfHour;
  } cases[] = {
      {AccessWeekAt(2025, 1, 5, 23, 45), 0, 47},  // Sunday
      {AccessWeekAt(2025, 1, 6, 0, 0), 1, 0},     // Monday midnight
      {AccessWeekAt(2025, 1, 11, 23, 30), 6, 47}, // Saturday, exactly on a half hour
      {AccessWeekAt(2025, 1, 8, 12, 29), 3, 24},
      {1.0, 0, 0},                                // the origin's Sunday
      {-0.25, 5, 36},                             // Friday 29 December 1899 18:00
  };
  for (const auto& c : cases) {
    int day = -1, half = -1;
    ASSERT_TRUE(WeekSlotOf(c.Local, day, half)) << c.Local;
    EXPECT_EQ(day, c.Day) << c.Local;
    EXPECT_EQ(half, c.HalfHour) << c.Local;
  }
  int day, half;
  EXPECT_FALSE(WeekSlotOf(std::numeric_limits<double>::quiet_NaN(), day, half));
  EXPECT_FALSE(WeekSlotOf(1e300, day, half));
}

TEST(AccessWeek, PersonalProjectsByKindOrFlag) {
  TEnumProject p;
  p.Kind = 3;
  EXPECT_FALSE(IsPersonalProject(p));
  p.Kind = 8;
  EXPECT_TRUE(IsPersonalProject(p));
  p.Kind = 3;
  p.Flags = 0x04;
  EXPECT_TRUE(IsPersonalProject(p));
  p.Flags = 0x03;
  EXPECT_FALSE(IsPersonalProject(p));
}

TEST(AccessWeek, TimeLeftWalksTheGridInTheUsersZone) {
  // Wednesday 8 January 2025 is day 3; 12:10 Berlin (winter) is 11:10 UTC,
  // in slot 24 with ten minutes used.
  const double winterNoon = AccessWeekAt(2025, 1, 8, 11, 10);
  // The same wall time in summer: 10:10 UTC.
  const double summerNoon = AccessWeekAt(2025, 7, 9, 10, 10);
  constexpr int64_t kHalf = 30 * 60 * 1000;
  struct TCase {
    const char* Name;
    TUserAccessTimes Rules;
    double Utc;
    bool Limited;
    int64_t Ms;
  } cases[] = {
      {"fully allowed week", RulesWithout({}), winterNoon, false, 0},
      {"current slot closed", RulesWithout({{3, 24}}), winterNoon, true, 1000},
      {"next slot closed", RulesWithout({{3, 25}}), winterNoon, true, kHalf - 10 * 60000},
      {"summer time, next slot closed", RulesWithout({{3, 25}}), summerNoon, true, kHalf - 10 * 60000},
      {"closed two hours on", RulesWithout({{3, 28}}), winterNoon, true, 4 * kHalf - 10 * 60000},
      {"closed the next day", RulesWithout({{4, 0}}), winterNoon, true, (48 - 24) * kHalf - 10 * 60000},
      {"across Saturday into Sunday", RulesWithout({{0, 1}}), winterNoon, true, ((48 - 24) + 3 * 48 + 1) * kHalf - 10 * 60000},
      // Only the current slot of next week is closed: the eighth day's walk reaches it.
      {"same slot next week", RulesWithout({{3, 24}}), winterNoon + 1.0 / 48 + 1.0 / 1440, true,
       7 * 48 * kHalf - kHalf - 11 * 60000},
      {"slot before the current one", RulesWithout({{3, 23}}), winterNoon, true, 7 * 48 * kHalf - kHalf - 10 * 60000},
  };
  for (const auto& c : cases) {
    const TAccessLeft left = AccessTimeLeft(c.Rules, false, c.Utc);
    EXPECT_EQ(left.Limited, c.Limited) << c.Name;
    if (c.Limited) EXPECT_EQ(left.Ms, c.Ms) << c.Name;
  }
}

TEST(AccessWeek, PersonalProjectsUseTheirGridOrAreExempt) {
  const double winterNoon = AccessWeekAt(2025, 1, 8, 11, 10);
  TUserAccessTimes rules = RulesWithout({{3, 24}}, true);
  rules.WorkTimes.fill(0xFF);
  EXPECT_FALSE(AccessTimeLeft(rules, false, winterNoon).Limited);
  EXPECT_EQ(AccessTimeLeft(rules, true, winterNoon).Ms, 1000);
  rules.RuleFlags = 1;
  EXPECT_FALSE(AccessTimeLeft(rules, true, winterNoon).Limited);
}

TEST(AccessWeek, APartlyUsedSlotLeavesAtLeastTenMilliseconds) {
  // 12:29:59.995 Berlin: five milliseconds before the closed slot 25.
  const double almost = AccessWeekAt(2025, 1, 8, 11, 29, 59) + 995.0 / 86400000.0;
  const TAccessLeft left = AccessTimeLeft(RulesWithout({{3, 25}}), false, almost);
  EXPECT_TRUE(left.Limited);
  EXPECT_EQ(left.Ms, 10);
  // A moment that is no date-time counts as no access.
  EXPECT_EQ(AccessTimeLeft(RulesWithout({}), false, std::numeric_limits<double>::quiet_NaN()).Ms, 1000);
}
