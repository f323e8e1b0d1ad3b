// The clocks of project time shown on the control bar: the project's active
// time since its creation, the active time of this session, and the time the
// project was open but paused. The main window starts them with the stored
// times when a project opens and reads them back when it closes.
//
// Times go in and out as days (the stored form); intervals are measured on
// a steady clock (milliseconds, injectable), so a change of the wall clock
// cannot alter project time.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TProjectClock {
 public:
  using TNowMs = std::function<int64_t()>;
  // now: the steady clock in milliseconds (the process's own when empty).
  explicit TProjectClock(TNowMs now = {});

  // Starts counting from the stored paused and project times; the session
  // starts at zero.
  void StartClock(double pausedDays, double projectDays);
  // Active: time counts as project and session time; not active: as paused
  // time. Starting a running clock changes nothing.
  void SetClockActive(bool active);

  bool Running() const { return fActiveSince.has_value(); }
  // When the clock was last started (steady milliseconds); empty while stopped.
  std::optional<int64_t> ActiveSince() const { return fActiveSince; }

  double GetProjectTime() const;
  double GetSessionTime() const;
  double GetPausedTime() const;

  // The control bar's time: the project's whole minutes as "%d:%.2d" (hours
  // and minutes), "0:00" without a project.
  std::string TimeText(bool projectOpen) const;
  // The project time in whole seconds, rounded (what the charge is made of).
  int32_t ProjectSeconds() const;

 private:
  int64_t Now() const { return fNow(); }

  TNowMs fNow;
  std::optional<int64_t> fActiveSince;
  std::optional<int64_t> fPausedSince;
  int64_t fSessionMs = 0;
  int64_t fProjectMs = 0;
  int64_t fPausedMs = 0;
};
