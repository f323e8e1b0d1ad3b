// Calendar times as the program stores and exchanges them.
//
// A date-time is a double counting days since 30 December 1899 00:00; the
// fraction is the time of day. Before that day the whole part counts days
// back and the fraction still runs forward (-1.25 is 29 December 1899 06:00).
// Conversions keep millisecond precision and round to the nearest millisecond.
//
// Local time here means the process's time zone (TZ), and a conversion uses
// the offset from UTC in force at the instant converted, so a summer date
// converted in winter still gets its summer offset.
//
// Time-zone rules follow the transition-date form that zone records carry:
// a month, a weekday and its occurrence in that month (5 = the last one),
// and the local time of day of the change. Biases are minutes with
// UTC = local time + bias.
#pragma once

#include <cstdint>
#include <functional>

constexpr double kUnixEpochDays = 25569.0;  // 1 January 1970 as a date-time
constexpr int64_t kMsPerDay = 86400000;

struct TDateFields {
  int Year = 1899, Month = 12, Day = 30;  // Month 1..12, Day 1..31
  int Hour = 0, Minute = 0, Second = 0, Millis = 0;
  int DayOfWeek = 6;  // 0 = Sunday; filled in by DecodeDateTime, ignored by encoding
};

// False (and `out` untouched) when a field is out of range.
bool TryEncodeDateTime(const TDateFields& fields, double& out);
TDateFields DecodeDateTime(double dateTime);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

// Milliseconds since 1 January 1970 UTC and back. False for a value that is
// not finite or lies outside the years 1 to 9999.
bool DateTimeToUnixMs(double dateTime, int64_t& ms);
double UnixMsToDateTime(int64_t ms);

double NowUTC();  // to the millisecond
// A source of the current time (UTC) for code that must not read the system
// clock itself (a reader stamping what a layout lacks); NowUTC in the program.
using TClock = std::function<double()>;
// Both give 0 for a date-time that cannot be converted.
double UTCToLocal(double utc);
double LocalToUTC(double local);
// Milliseconds since midnight.
int TimeOfDayMs(double dateTime);

struct TZoneRule {
  uint16_t Month = 0;       // 1..12; 0 = the zone has no such rule
  uint16_t DayOfWeek = 0;   // 0 = Sunday
  uint16_t Occurrence = 0;  // 1..4, or 5 for the last in the month
  uint16_t Hour = 0, Minute = 0, Second = 0, Millis = 0;  // local time of the change
};

struct TZoneInfo {
  int32_t Bias = 0;  // minutes, UTC = local + Bias
  TZoneRule StandardDate;  // when daylight time ends (in daylight time)
  int32_t StandardBias = 0;
  TZoneRule DaylightDate;  // when daylight time begins (in standard time)
  int32_t DaylightBias = 0;
};

// The local date-time of the change the rule describes, in that year;
// 0 for a rule whose month is not 1..12.
double ZoneTransitionTime(const TZoneRule& rule, int year);
// The local date-time in that zone of a UTC date-time.
double UTCToZoneTime(double utc, const TZoneInfo& zone);
