// The to-do monitor's time arithmetic: how long timer 2 waits and where a
// repeating task's due time moves after an alert.
//
// Times are UTC date-times (days since 30 December 1899, core/TimeUtils.h);
// intervals are whole milliseconds.
#pragma once

#include <cstdint>

// Shortest and longest wait of timer 2: a task already due is taken 10 ms
// later; a far one is looked at again once a minute, so a clock that jumps
// is noticed within a minute.
constexpr int kToDoMinIntervalMs = 10;
constexpr int kToDoMaxIntervalMs = 60000;

// Milliseconds from `now` to `due`, truncated, clamped to 10..60000; 10 when
// `due` has come.
int ToDoIntervalMs(double due, double now);

// Whether `due` has come at `now` (the pass takes such tasks).
bool ToDoIsDue(double due, double now);

// The due time after one alert: one step of `repeat` (1 hour, 1 day, 7 days,
// or the length of the month the old due time lies in) beyond `due`; `now`
// when that step still lies before now. `due` unchanged for repeat 0 or an
// unknown value.
double ToDoNextDue(double due, uint8_t repeat, double now);
