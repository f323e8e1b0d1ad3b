/*
 * Keeps project, session and paused time as whole-millisecond sums, each completed on reading by
 * the stretch since a start mark. At most one mark is set; SetClockActive folds the open stretch
 * into its sums before moving the mark, while the getters leave both untouched.
 */
#include "browser/session/ProjectClock.h"

#include <fmt/printf.h>

#include <chrono>
#include <cmath>

namespace {

constexpr double kMsPerDay = 86400000.0;

int64_t DaysToMs(double days) { return static_cast<int64_t>(std::llround(days * kMsPerDay)); }
double MsToDays(int64_t ms) { return static_cast<double>(ms) / kMsPerDay; }

int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TProjectClock::TProjectClock(TNowMs now) : fNow(now ? std::move(now) : TNowMs(SteadyNowMs)) {}

void TProjectClock::StartClock(double pausedDays, double projectDays) {
  // Cleared first, or SetClockActive would return early on a running clock, or add an old pause to
  // the loaded total.
  fActiveSince.reset();
  fSessionMs = 0;
  fPausedSince.reset();
  fPausedMs = DaysToMs(pausedDays);
  fProjectMs = DaysToMs(projectDays);
  SetClockActive(true);
}

void TProjectClock::SetClockActive(bool active) {
  // One reading ends the old stretch and begins the new, so no time falls between them.
  const int64_t now = Now();
  if (active) {
    if (fActiveSince) return;
    fActiveSince = now;
    if (fPausedSince) fPausedMs += now - *fPausedSince;
    fPausedSince.reset();
    return;
  }
  if (fActiveSince) {
    fSessionMs += now - *fActiveSince;
    fProjectMs += now - *fActiveSince;
    fActiveSince.reset();
  } else if (fPausedSince) {
    // A pause under way is counted up to now and goes on from here.
    fPausedMs += now - *fPausedSince;
  }
  fPausedSince = now;
}

double TProjectClock::GetProjectTime() const { return MsToDays(fProjectMs + (fActiveSince ? Now() - *fActiveSince : 0)); }

double TProjectClock::GetSessionTime() const { return MsToDays(fSessionMs + (fActiveSince ? Now() - *fActiveSince : 0)); }

double TProjectClock::GetPausedTime() const { return MsToDays(fPausedMs + (fPausedSince ? Now() - *fPausedSince : 0)); }

int32_t TProjectClock::ProjectSeconds() const { return static_cast<int32_t>(std::llround(GetProjectTime() * 86400.0)); }

std::string TProjectClock::TimeText(bool projectOpen) const {
  // The 1e-9 keeps a whole minute from flooring one lower after the trip through days; it is far
  // less than a millisecond. 65 minutes give "1:05".
  const int64_t minutes = projectOpen ? static_cast<int64_t>(std::floor(GetProjectTime() * 1440.0 + 1e-9)) : 0;
  return fmt::sprintf("%d:%.2d", minutes / 60, minutes % 60);
}
