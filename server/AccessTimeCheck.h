// The weekly access-time rule, apart from any table: which half hour of the
// week a UTC moment is in the rule's own time zone, and whether the rule's
// grid allows it.
//
// A grid holds 7 days of 48 half-hour slots, Sunday first (day 1.0 of the
// date-time origin, 31 December 1899, was a Sunday). Slots are counted from
// the local time in whole milliseconds, so a moment exactly on a half hour
// never falls into the slot before it through a rounding error.
#pragma once

#include <string>

#include "core/TimeUtils.h"
#include "core/records/EnumProject.h"
#include "core/records/UserAccessTimes.h"

// The transition rules of a 172-byte zone record.
TZoneInfo ZoneInfoFromBlock(const TZoneInfoBlock& block);

// The day (0 = Sunday) and half hour (0..47) of a local date-time; false for
// a value that is not a date-time.
bool WeekSlotOf(double local, int& day, int& halfHour);

// A project counts as personal when its kind is 8 or its flags have bit 0x04.
bool IsPersonalProject(const TEnumProject& project);
// Only projects of kind 3 and 7 can be opened.
bool IsOpenableKind(const TEnumProject& project);

// Whether the rules allow work at the UTC moment `utc`: the personal grid for
// personal projects, else the shared one. `local` gets the moment in the
// rules' time zone.
bool AccessTimeAllows(const TUserAccessTimes& rules, bool personal, double utc, double& local);

// "ddMMMyyyy hh:nn" with English month names ("05Mar2023 23:45").
std::string AccessTimeText(double local);
