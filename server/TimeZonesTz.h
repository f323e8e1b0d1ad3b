// Time zones from the system's tz database (the tzdata package), as the
// 172-byte zone records the program exchanges: bias (minutes, UTC = local +
// bias), standard name (UTF-16LE, 32 characters with the terminator),
// standard date (when daylight time ends), standard bias, daylight name,
// daylight date (when it begins), daylight bias. A date is eight u16 fields
// (year, month, weekday, day, hour, minute, second, millisecond); an annual
// rule has year 0, weekday 0 = Sunday and day = the occurrence in the month
// (5 = the last).
//
// A zone's rule comes from the POSIX TZ text at the end of its TZif file
// ("CET-1CEST,M3.5.0,M10.5.0/3"). Rules the record cannot express (Julian
// days) leave the zone without daylight time; change times outside the day
// are clamped into it.
#pragma once

#include <string>

#include "core/records/EnumTimeZones.h"

// The tz folder: $TZDIR or "/usr/share/zoneinfo".
std::string TzFolder();
// Every zone of the database's zone list, and "UTC".
void ReadSystemTimeZones(TEnumTimeZones& zones);
// One zone by its id ("Europe/Berlin"): display name "(UTC+01:00)
// Europe/Berlin", standard name the id. False when the zone is unknown.
bool ReadTimeZone(const std::string& zoneId, TEnumTimeZone& zone);
// The process's own zone ($TZ, else /etc/localtime); UTC when neither tells.
TEnumTimeZone LocalTimeZone();
// A POSIX TZ text into the zone block; false for a text that is not one.
bool ParsePosixTimeZone(const std::string& text, TZoneInfoBlock& info);
// The POSIX TZ text at the end of a TZif file's bytes; empty when none.
std::string TzifFooter(const std::string& bytes);
