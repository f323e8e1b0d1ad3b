// The to-do monitor's time arithmetic.
#include "server/ToDoSchedule.h"

#include <cmath>

#include "core/TimeUtils.h"
#include "core/records/ToDoListItem.h"

namespace {

// A date-time near today carries about a microsecond of rounding error, so a
// difference that should be 3500 ms can come out as 3499.9999 and one that
// should be 0 as 0.0000001; the slack keeps truncation and the due test
// from tripping over that.
constexpr double kSlackMs = 0.001;

double DifferenceMs(double due, double now) { return (due - now) * static_cast<double>(kMsPerDay); }

}  // namespace

bool ToDoIsDue(double due, double now) { return DifferenceMs(due, now) <= kSlackMs; }

int ToDoIntervalMs(double due, double now) {
  if (ToDoIsDue(due, now)) return kToDoMinIntervalMs;
  double ms = std::floor(DifferenceMs(due, now) + kSlackMs);
  if (ms < kToDoMinIntervalMs) return kToDoMinIntervalMs;
  if (ms > kToDoMaxIntervalMs) return kToDoMaxIntervalMs;
  return static_cast<int>(ms);
}

double ToDoNextDue(double due, uint8_t repeat, double now) {
  double step = 0;
  switch (repeat) {
    case trHourly: step = 1.0 / 24.0; break;
    case trDaily: step = 1.0; break;
    case trWeekly: step = 7.0; break;
    case trMonthly: {
      TDateFields when = DecodeDateTime(due);
      step = DaysInMonth(when.Year, when.Month);
      break;
    }
    default: return due;
  }
  double next = due + step;
  return next < now ? now : next;
}
