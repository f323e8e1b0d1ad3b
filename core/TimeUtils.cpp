/*
 * Converts between date-times, calendar fields and Unix milliseconds, and shifts times between
 * UTC, the process's zone and zones given by rules. Decoding and zone shifts go through whole
 * milliseconds: DateTimeToUnixMs checks the range and rounds, UnixMsToDateTime turns the result
 * back, and ToLinear and FromLinear deal with the backward count of early dates. The functions
 * keep no state of their own, but UTCToLocal and LocalToUTC depend on the C library's time zone.
 */
#include "core/TimeUtils.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

constexpr double kFirstDay = -693593.0;  // 1 January 0001
constexpr double kEndDay = 2958466.0;    // 1 January 10000

// Rounds toward minus infinity where C++ division rounds toward zero: -1 ms belongs to day -1, not
// day 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1 January 1970 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, which puts the leap day last; January 2024 becomes month 10 of
  // 2023 and its first day gets doy 306.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days gathered so far before dividing by 365. The last term matters for the
  // final day of an era: doe 146096 gives 145999 / 365 = 399, without it 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

int WeekDay(int64_t unixDays) { return static_cast<int>(((unixDays + 4) % 7 + 7) % 7); }  // 1970-01-01 was a Thursday

// A date-time as a plain count of days: negative date-times keep a forward
// running fraction, so -1.25 lies at -0.75 on the line.
double ToLinear(double t) { return t >= 0 ? t : 2 * std::trunc(t) - t; }

double FromLinear(double days, double fraction) {  // days is whole, 0 <= fraction < 1
  return days >= 0 ? days + fraction : days - fraction;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDateTime(const TDateFields& f, double& out) {
  if (f.Year < 1 || f.Year > 9999 || f.Day < 1 || f.Day > DaysInMonth(f.Year, f.Month)) return false;
  if (f.Hour < 0 || f.Hour > 23 || f.Minute < 0 || f.Minute > 59 || f.Second < 0 || f.Second > 59 ||
      f.Millis < 0 || f.Millis > 999)
    return false;
  const double day = static_cast<double>(
      DaysFromCivil(f.Year, static_cast<unsigned>(f.Month), static_cast<unsigned>(f.Day)) + 25569);
  const int64_t ms = ((f.Hour * 60 + f.Minute) * 60 + f.Second) * 1000LL + f.Millis;
  out = FromLinear(day, static_cast<double>(ms) / kMsPerDay);
  return true;
}

bool DateTimeToUnixMs(double dateTime, int64_t& ms) {
  if (!std::isfinite(dateTime)) return false;
  const double linear = ToLinear(dateTime);
  if (linear < kFirstDay || linear >= kEndDay) return false;
  // A day fraction seldom holds a millisecond exactly, so cutting off instead of rounding could
  // lose one; 25569.5 gives 43200000.
  ms = std::llround((linear - kUnixEpochDays) * kMsPerDay);
  return true;
}

double UnixMsToDateTime(int64_t ms) {
  const int64_t days = FloorDiv(ms, kMsPerDay);
  const int64_t rest = ms - days * kMsPerDay;
  return FromLinear(static_cast<double>(days) + kUnixEpochDays, static_cast<double>(rest) / kMsPerDay);
}

TDateFields DecodeDateTime(double dateTime) {
  TDateFields f;
  int64_t ms;
  if (!DateTimeToUnixMs(dateTime, ms)) return f;
  // The time fields come from the one rounded value, so a time a fraction of a millisecond short
  // of midnight rolls over to the next day and never shows second 60.
  const int64_t days = FloorDiv(ms, kMsPerDay);
  int64_t rest = ms - days * kMsPerDay;
  CivilFromDays(days, f.Year, f.Month, f.Day);
  f.DayOfWeek = WeekDay(days);
  f.Millis = static_cast<int>(rest % 1000);
  rest /= 1000;
  f.Second = static_cast<int>(rest % 60);
  f.Minute = static_cast<int>(rest / 60 % 60);
  f.Hour = static_cast<int>(rest / 3600);
  return f;
}

double NowUTC() {
  using namespace std::chrono;
  return UnixMsToDateTime(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

double UTCToLocal(double utc) {
  int64_t ms;
  if (!DateTimeToUnixMs(utc, ms)) return 0;
  const time_t secs = static_cast<time_t>(FloorDiv(ms, 1000));
  std::tm local{};
  if (!localtime_r(&secs, &local)) return 0;
  return UnixMsToDateTime(ms + static_cast<int64_t>(local.tm_gmtoff) * 1000);
}

double LocalToUTC(double localTime) {
  int64_t ms;
  if (!DateTimeToUnixMs(localTime, ms)) return 0;
  const TDateFields f = DecodeDateTime(localTime);
  std::tm tm{};
  tm.tm_year = f.Year - 1900;
  tm.tm_mon = f.Month - 1;
  tm.tm_mday = f.Day;
  tm.tm_hour = f.Hour;
  tm.tm_min = f.Minute;
  tm.tm_sec = f.Second;
  tm.tm_isdst = -1;  // let the zone's rules say which offset held then
  tm.tm_wday = -1;   // mktime fills it in only when it succeeds
  const time_t secs = mktime(&tm);
  // -1 is also the valid result for one second before 1970, so the weekday and not the return
  // value tells failure.
  if (tm.tm_wday < 0) return 0;
  return UnixMsToDateTime(static_cast<int64_t>(secs) * 1000 + f.Millis);
}

int TimeOfDayMs(double dateTime) {
  int64_t ms;
  if (!DateTimeToUnixMs(dateTime, ms)) return 0;
  return static_cast<int>(ms - FloorDiv(ms, kMsPerDay) * kMsPerDay);
}

double ZoneTransitionTime(const TZoneRule& rule, int year) {
  const int lastDay = DaysInMonth(year, rule.Month);
  if (lastDay == 0) return 0;
  const int firstWeekDay = WeekDay(DaysFromCivil(year, rule.Month, 1));
  // The first such weekday: March 2024 begins on a Friday, so Sunday gives 1 + (0 - 5 + 7) % 7 =
  // 3, and occurrence 5 then gives 3 + 28 = 31.
  int day = 1 + (rule.DayOfWeek % 7 - firstWeekDay + 7) % 7;
  const int occurrence = rule.Occurrence < 1 ? 1 : rule.Occurrence > 5 ? 5 : rule.Occurrence;
  day += (occurrence - 1) * 7;
  // The day is at most 7 + 28 = 35 here, so one step back is enough to land within the month.
  if (day > lastDay) day -= 7;
  TDateFields f;
  f.Year = year;
  f.Month = rule.Month;
  f.Day = day;
  double date = 0;
  if (!TryEncodeDateTime(f, date)) return 0;
  const int64_t timeMs = ((rule.Hour * 60LL + rule.Minute) * 60 + rule.Second) * 1000 + rule.Millis;
  return date + static_cast<double>(timeMs) / kMsPerDay;
}

double UTCToZoneTime(double utc, const TZoneInfo& zone) {
  // Compared in whole milliseconds: a transition must not be missed by a
  // rounding error of the day fractions.
  constexpr int64_t kMsPerMinute = 60000;
  int64_t t;
  if (!DateTimeToUnixMs(utc, t)) return 0;
  t -= zone.Bias * kMsPerMinute;  // local time before any standard or daylight bias
  int64_t bias = 0;
  if (zone.DaylightDate.Month != 0) {
    // The year is read from local time, which near New Year can differ from the UTC year.
    const int year = DecodeDateTime(UnixMsToDateTime(t)).Year;
    int64_t starts = 0, ends = 0;
    DateTimeToUnixMs(ZoneTransitionTime(zone.DaylightDate, year), starts);
    DateTimeToUnixMs(ZoneTransitionTime(zone.StandardDate, year), ends);
    // Daylight time starts at a local standard time and ends at a local
    // daylight time; each bias moves its transition onto t's scale.
    starts += zone.StandardBias * kMsPerMinute;
    ends += zone.DaylightBias * kMsPerMinute;
    // Where daylight time runs over New Year, as in the southern hemisphere, it starts later in
    // the year than it ends, and the two outer parts of the year are daylight time.
    const bool daylight = starts < ends ? (t >= starts && t < ends) : (t < ends || t >= starts);
    bias = daylight ? zone.DaylightBias : zone.StandardBias;
  } else if (zone.StandardDate.Month != 0) {
    bias = zone.StandardBias;
  }
  // With Bias -60 and DaylightBias -60, 12:00 UTC in summer makes t 13:00 and the result 14:00.
  return UnixMsToDateTime(t - bias * kMsPerMinute);
}
