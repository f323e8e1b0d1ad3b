// What the server adds to the weekly access-time rule (core/AccessWeek.h,
// which client and server share): which projects can be opened at all, and
// the moment text of its refusal.
#pragma once

#include <string>

#include "core/AccessWeek.h"

// Only projects of kind 3 and 7 can be opened.
bool IsOpenableKind(const TEnumProject& project);

// "ddMMMyyyy hh:nn" with English month names ("05Mar2023 23:45").
std::string AccessTimeText(double local);
