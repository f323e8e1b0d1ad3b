/*
 * Checks conversions between calendar fields, day numbers, Unix milliseconds and local times. A
 * time is a double that counts days from 1899-12-30, with the time of day as its fraction. Date
 * builds most expected values through TryEncodeDateTime, so the zone tests rest on the calendar
 * tests, which compare with fixed numbers. Local time is reached in two ways, through the system's
 * TZ setting and through the rules in a TZoneInfo, and the last test holds one against the other.
 */
#include "core/TimeUtils.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <string>

namespace {

// Refused fields fail the calling test and give 0, because TryEncodeDateTime then leaves t alone.
double Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  TDateFields f;
  f.Year = y, f.Month = mo, f.Day = d, f.Hour = h, f.Minute = mi, f.Second = s, f.Millis = ms;
  double t = 0;
  EXPECT_TRUE(TryEncodeDateTime(f, t));
  return t;
}

constexpr double kMinute = 1.0 / 1440;
// A millisecond has no exact value as a fraction of a day, so the zone tests compare within half
// of one.
constexpr double kMs = 1.0 / kMsPerDay;

// Runs a test in a time zone with daylight saving time, restoring the old one.
class TimeZoneFixture : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("TZ");
    // The value is copied because a later setenv may invalidate the pointer from getenv. The flag
    // keeps an unset TZ apart from an empty one.
    hadTz_ = old != nullptr;
    if (old) oldTz_ = old;
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library read TZ again; without it the old zone could stay in force.
    tzset();
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool hadTz_ = false;
  std::string oldTz_;
};

// Central European time as the zone records describe it.
TZoneInfo Berlin() {
  TZoneInfo z;
  // Biases are minutes to add to local time to get UTC, so -60 is one hour ahead. In summer the
  // daylight bias joins it: -60 - 60 = -120, two hours ahead.
  z.Bias = -60;
  // The fields are month, weekday with 0 for Sunday, which such weekday of the month with 5 for
  // the last, then the time on the clock in force until the change.
  z.StandardDate = {10, 0, 5, 3, 0, 0, 0};  // last Sunday of October, 03:00 summer time
  z.DaylightDate = {3, 0, 5, 2, 0, 0, 0};   // last Sunday of March, 02:00 winter time
  z.DaylightBias = -60;
  return z;
}

}  // namespace

TEST(TimeCalendar, EncodeAndDecode) {
  // In -1.25 the whole part names day -1, 1899-12-29, and the .25 adds six hours to it. Plain
  // arithmetic would land at 18:00 on the 28th. Weekdays count from 0 for Sunday, and day 0 was a
  // Saturday, 6.
  struct Case {
    int y, mo, d, h, mi, s, ms;
    double value;
    int dayOfWeek;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0, 0.0, 6},
      {1970, 1, 1, 0, 0, 0, 0, 25569.0, 4},
      {2000, 2, 29, 12, 0, 0, 0, 36585.5, 2},
      {1899, 12, 29, 6, 0, 0, 0, -1.25, 5},  // before day 0 the fraction still runs forward
      {2024, 3, 31, 1, 59, 59, 999, 45382.0 + (7199999.0 / kMsPerDay), 0},
      {9999, 12, 31, 23, 59, 59, 999, 2958465.0 + (86399999.0 / kMsPerDay), 5},
      {1, 1, 1, 0, 0, 0, 0, -693593.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d);
    const double t = Date(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
    // 1e-10 of a day is about 9 microseconds. Near day 2958465 neighbouring doubles lie further
    // apart than that, so there the values must be equal.
    EXPECT_NEAR(t, c.value, 1e-10);
    const TDateFields f = DecodeDateTime(t);
    EXPECT_EQ(f.Year, c.y);
    EXPECT_EQ(f.Month, c.mo);
    EXPECT_EQ(f.Day, c.d);
    EXPECT_EQ(f.Hour, c.h);
    EXPECT_EQ(f.Minute, c.mi);
    EXPECT_EQ(f.Second, c.s);
    EXPECT_EQ(f.Millis, c.ms);
    EXPECT_EQ(f.DayOfWeek, c.dayOfWeek);
  }
}

TEST(TimeCalendar, RefusesFieldsOutOfRange) {
  // Most rows lie just past a limit. 1900 has no 29 February because it divides by 100 but not by
  // 400, while 2000 is accepted above.
  struct Case {
    int y, mo, d, h, mi, s, ms;
  } cases[] = {
      {2023, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0},
      {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 0, 1000},
      {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TDateFields f;
    f.Year = c.y, f.Month = c.mo, f.Day = c.d, f.Hour = c.h, f.Minute = c.mi, f.Second = c.s, f.Millis = c.ms;
    double t = 123;
    EXPECT_FALSE(TryEncodeDateTime(f, t)) << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi;
    // The 123 must survive: a refusal may not touch the output.
    EXPECT_EQ(t, 123);
  }
}

TEST(TimeCalendar, UnixMillisecondsRoundTrip) {
  // Day 0 lies 25569 days before 1970, and 25569 * 86400000 gives this number.
  const int64_t dayZero = -2209161600000;  // 1899-12-30 00:00 UTC
  // The values around day 0 test the forward-running fraction: dayZero - 3 is day -1 at
  // 23:59:59.997, stored as about -1.99999997.
  for (int64_t ms : {int64_t(0), int64_t(1), int64_t(-1), int64_t(1700000000123), dayZero + kMsPerDay, dayZero - 3,
                     dayZero - kMsPerDay * 400 + 7}) {
    int64_t back = 0;
    ASSERT_TRUE(DateTimeToUnixMs(UnixMsToDateTime(ms), back)) << ms;
    EXPECT_EQ(back, ms);
  }
  int64_t ms = 0;
  EXPECT_FALSE(DateTimeToUnixMs(NAN, ms));
  EXPECT_FALSE(DateTimeToUnixMs(INFINITY, ms));
  // 3e6 lies beyond 9999-12-31, which is day 2958465.
  EXPECT_FALSE(DateTimeToUnixMs(3e6, ms));
}

TEST(TimeCalendar, NowIsCurrentUtc) {
  // time() may read a coarse clock that lags a few milliseconds, so compare
  // against the precise real-time clock the conversion itself uses.
  auto realMs = [] {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  };
  const double before = UnixMsToDateTime(realMs() - 1000);
  const double now = NowUTC();
  const double after = UnixMsToDateTime(realMs() + 1000);
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

TEST(TimeCalendar, TimeOfDayMs) {
  // Only the fraction counts, and it runs forward for negative days too: -1.25 is 06:00, or
  // 21600000 ms. NaN gives 0.
  struct Case {
    double t;
    int ms;
  } cases[] = {
      {0.0, 0}, {0.5, 43200000}, {45000.75, 64800000}, {1.0 / 3, 28800000},  // 0.333.. * 86400000 rounds up
      {-1.25, 21600000}, {NAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeOfDayMs(c.t), c.ms) << c.t;
}

TEST_F(TimeZoneFixture, TimeLocalUsesTheOffsetOfTheInstant) {
  // Berlin changes its clocks at 01:00 UTC on both days. In March one millisecond takes
  // 01:59:59.999 to 03:00; in October 00:59 UTC is still 02:59 summer time, and 01:30 UTC is 02:30
  // winter time.
  struct Case {
    double utc, local;
  } cases[] = {
      {Date(2024, 1, 15, 12, 0), Date(2024, 1, 15, 13, 0)},  // winter: +1
      {Date(2024, 7, 15, 12, 0), Date(2024, 7, 15, 14, 0)},  // summer: +2
      {Date(2024, 3, 31, 0, 59, 59, 999), Date(2024, 3, 31, 1, 59, 59, 999)},
      {Date(2024, 3, 31, 1, 0), Date(2024, 3, 31, 3, 0)},
      {Date(2024, 10, 27, 0, 59), Date(2024, 10, 27, 2, 59)},
      {Date(2024, 10, 27, 1, 30), Date(2024, 10, 27, 2, 30)},
      {Date(1950, 1, 1, 0, 0), Date(1950, 1, 1, 1, 0)},
  };
  for (const Case& c : cases) {
    // Rows 4 and 5 are left out on the way back, since 02:59 and 02:30 on 27 October each happen
    // twice.
    EXPECT_NEAR(UTCToLocal(c.utc), c.local, kMs / 2) << c.utc;
  }
  // Back again wherever the local time is unambiguous.
  for (int i : {0, 1, 2, 3, 6}) EXPECT_NEAR(LocalToUTC(cases[i].local), cases[i].utc, kMs / 2) << i;
  // Input that cannot be converted, such as NaN or a day far past the year 9999, gives 0.
  EXPECT_EQ(UTCToLocal(NAN), 0);
  EXPECT_EQ(LocalToUTC(1e9), 0);
}

TEST_F(TimeZoneFixture, TimeLocalRoundTripsThroughAYear) {
  const double start = Date(2024, 1, 1);
  for (int hour = 0; hour < 366 * 24; ++hour) {
    // The extra 123 ms shows that the round trip keeps milliseconds, not just whole hours.
    const double utc = start + hour / 24.0 + 123 * kMs;
    const TDateFields local = DecodeDateTime(UTCToLocal(utc));
    // Both 00:xx and 01:xx UTC show as 02:xx here, so LocalToUTC can give back only one of them.
    if (local.Month == 10 && local.Day == 27 && local.Hour == 2) continue;  // this hour happens twice
    EXPECT_NEAR(LocalToUTC(UTCToLocal(utc)), utc, kMs / 2) << hour;
  }
}

TEST(TimeZone, TransitionTime) {
  // Week 5 means the last such weekday. March 2024 has a fifth Sunday, the 31st; in October the
  // count falls back to the fourth, the 27th. Month 0 means no change, and the result is 0.
  struct Case {
    TZoneRule rule;
    int year;
    double expected;
  } cases[] = {
      {{3, 0, 5, 2, 0, 0, 0}, 2024, Date(2024, 3, 31, 2)},     // March 2024 has five Sundays
      {{10, 0, 5, 3, 0, 0, 0}, 2024, Date(2024, 10, 27, 3)},   // October 2024 has four
      {{2, 4, 5, 0, 0, 0, 0}, 2024, Date(2024, 2, 29)},        // fifth Thursday thanks to the leap day
      {{2, 3, 5, 0, 0, 0, 0}, 2023, Date(2023, 2, 22)},        // only four Wednesdays
      {{4, 0, 1, 3, 0, 0, 0}, 2024, Date(2024, 4, 7, 3)},
      {{11, 1, 2, 23, 59, 59, 500}, 2024, Date(2024, 11, 11, 23, 59, 59, 500)},
      {{0, 0, 1, 0, 0, 0, 0}, 2024, 0},                        // no rule
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ZoneTransitionTime(c.rule, c.year), c.expected, kMs / 2) << c.rule.Month << "/" << c.year;
  }
}

TEST(TimeZone, UTCToZoneTime) {
  // In the south, summer time spans the new year: the change to it comes later in the year than
  // the change back. January gets 600 + 60 = 660 minutes, 11 hours ahead.
  TZoneInfo sydney;
  sydney.Bias = -600;
  sydney.StandardDate = {4, 0, 1, 3, 0, 0, 0};  // first Sunday of April, 03:00 summer time
  sydney.DaylightDate = {10, 0, 1, 2, 0, 0, 0};
  sydney.DaylightBias = -60;
  TZoneInfo india;
  india.Bias = -330;
  TZoneInfo fixedStandard;
  fixedStandard.Bias = 300;
  fixedStandard.StandardDate.Month = 1;
  // There is no daylight rule here, but the standard bias still counts: 300 + 30 = 330 minutes
  // behind UTC turns 12:00 into 06:30.
  fixedStandard.StandardBias = 30;

  struct Case {
    const char* zone;
    TZoneInfo info;
    double utc, local;
  } cases[] = {
      {"Berlin winter", Berlin(), Date(2024, 1, 15, 12, 0), Date(2024, 1, 15, 13, 0)},
      {"Berlin summer", Berlin(), Date(2024, 7, 15, 12, 0), Date(2024, 7, 15, 14, 0)},
      {"Berlin spring before", Berlin(), Date(2024, 3, 31, 0, 59), Date(2024, 3, 31, 1, 59)},
      {"Berlin spring after", Berlin(), Date(2024, 3, 31, 1, 0), Date(2024, 3, 31, 3, 0)},
      {"Berlin autumn before", Berlin(), Date(2024, 10, 27, 0, 59), Date(2024, 10, 27, 2, 59)},
      {"Berlin autumn after", Berlin(), Date(2024, 10, 27, 1, 0), Date(2024, 10, 27, 2, 0)},
      {"Berlin autumn later", Berlin(), Date(2024, 10, 27, 2, 30), Date(2024, 10, 27, 3, 30)},
      {"Sydney January", sydney, Date(2024, 1, 15, 0, 0), Date(2024, 1, 15, 11, 0)},
      {"Sydney July", sydney, Date(2024, 7, 15, 0, 0), Date(2024, 7, 15, 10, 0)},
      {"Sydney April end", sydney, Date(2024, 4, 6, 15, 59), Date(2024, 4, 7, 2, 59)},
      {"Sydney April after", sydney, Date(2024, 4, 6, 16, 0), Date(2024, 4, 7, 2, 0)},
      {"India", india, Date(2024, 7, 15, 0, 0), Date(2024, 7, 15, 5, 30)},
      {"Standard bias only", fixedStandard, Date(2024, 7, 15, 12, 0), Date(2024, 7, 15, 6, 30)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(UTCToZoneTime(c.utc, c.info), c.local, kMs / 2) << c.zone;
  }
}

// The zone rules must agree with the system's own time-zone database for
// every hour of a year, transitions included.
TEST_F(TimeZoneFixture, TimeZoneRulesAgreeWithTheSystem) {
  const TZoneInfo berlin = Berlin();
  const double start = Date(2024, 1, 1);
  for (int quarter = 0; quarter < 366 * 24 * 4; ++quarter) {
    const double utc = start + quarter * 15 * kMinute;
    // ASSERT stops at the first quarter hour that differs; otherwise a wrong rule could report
    // thousands of the 35136 steps.
    ASSERT_NEAR(UTCToZoneTime(utc, berlin), UTCToLocal(utc), kMs / 2) << quarter;
  }
}
