// The weekly access-time rule, shared by the server (which refuses to open
// a project outside it) and the main window (which warns before access ends
// and closes the project when it has): which half hour of the week a moment
// is in the rule's own time zone, whether the rule's grid allows it, and how
// long access lasts from a moment on.
//
// A grid holds 7 days of 48 half-hour slots, Sunday first (day 1.0 of the
// date-time origin, 31 December 1899, was a Sunday). Slots are counted from
// the local time in whole milliseconds, so a moment exactly on a half hour
// never falls into the slot before it through a rounding error.
#pragma once

#include <cstdint>

#include "core/TimeUtils.h"
#include "core/records/EnumProject.h"
#include "core/records/UserAccessTimes.h"

// The transition rules of a 172-byte zone record.
TZoneInfo ZoneInfoFromBlock(const TZoneInfoBlock& block);

// The day (0 = Sunday) and half hour (0..47) of a local date-time; false for
// a value that is not a date-time.
bool WeekSlotOf(double local, int& day, int& halfHour);

// A project counts as personal (the rules' "special" projects, with a grid
// of their own) when its kind is 8 or its flags have bit 0x04.
bool IsPersonalProject(const TEnumProject& project);

// Whether the rules allow work at the UTC moment `utc`: the personal grid for
// personal projects, else the shared one. `local` gets the moment in the
// rules' time zone.
bool AccessTimeAllows(const TUserAccessTimes& rules, bool personal, double utc, double& local);

// How long access lasts from the UTC moment `utc` on.
struct TAccessLeft {
  bool Limited = false;  // false: no clear slot within the next eight days
  int64_t Ms = 0;        // when limited: milliseconds until the first slot without access
};
// Walks the grid from the moment's slot over at most eight days. A slot
// without access at the moment itself gives 1000 ms; otherwise the time to
// the start of the first clear slot, at least 10 ms. Personal projects are
// exempt when the rules' flag bit 0 says so. A moment that is not a
// date-time counts as no access (1000 ms).
TAccessLeft AccessTimeLeft(const TUserAccessTimes& rules, bool personal, double utc);
