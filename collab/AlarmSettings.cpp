#include "collab/AlarmSettings.h"

#include <cmath>
#include <filesystem>

#include "ui/sound/obeeper.h"

namespace {

double DayOf(double dateTime) { return std::floor(dateTime); }
// The time of day to the millisecond, so that the same time set on another
// day compares equal.
double TimeOf(double dateTime) {
  return std::round((dateTime - std::floor(dateTime)) * kMsPerDay) / kMsPerDay;
}

}  // namespace

TAlarmSettings::TAlarmSettings(TManualTimerClock* timerClock, TClock nowLocal)
    : fNow(std::move(nowLocal)), fTimers([this](uintptr_t id) { Tick(id); }, timerClock) {}

TAlarmSettings::~TAlarmSettings() { fTimers.KillAll(); }

double TAlarmSettings::LocalNow() { return UTCToLocal(NowUTC()); }

void TAlarmSettings::SetWaveFile(const std::string& path) {
  if (path == WaveFile) return;
  std::error_code error;
  WaveFile = !path.empty() && std::filesystem::is_regular_file(path, error) ? path : std::string();
  HasWave = !WaveFile.empty();
}

void TAlarmSettings::SetMessage(const std::string& text) {
  if (text == Message) return;
  Message = text;
  HasMessage = !text.empty();
}

void TAlarmSettings::SetAlarmTime(double localDateTime) {
  if (!HasWave && !HasMessage) return;
  if (localDateTime == 0) return;
  if (AlarmArmed() && localDateTime == AlarmDate + AlarmTime) return;
  DropAlarm();
  const double due = std::round((localDateTime - fNow()) * kMsPerDay);
  // An alarm already past is never armed, so it never fires at once; nor is
  // it kept, so nothing shows it as set or stores it back.
  if (due < 1 || due > kMsPerDay * 2) return;
  AlarmTime = TimeOf(localDateTime);
  AlarmDate = DayOf(localDateTime);
  fTimers.Set(kAlarmTimer, static_cast<int>(due));
}

void TAlarmSettings::DropAlarm() {
  fTimers.Kill(kAlarmTimer);
  AlarmTime = AlarmDate = 0;
}

void TAlarmSettings::SetPeriodic(bool on) {
  if (Periodic == on && fTimers.Interval(kPeriodicTimer) == Period) return;
  fTimers.Kill(kPeriodicTimer);
  Periodic = on;
  if (on && Period > 0) fTimers.Set(kPeriodicTimer, Period);
}

void TAlarmSettings::Clear() {
  fTimers.KillAll();
  WaveFile.clear();
  Message.clear();
  AlarmTime = AlarmDate = 0;
  HasWave = HasMessage = Periodic = false;
  Period = 0;
}

void TAlarmSettings::LoadFrom(const TAlarmSettingsDB& stored) {
  Period = stored.Period;
  SetPeriodic(stored.Periodic != 0);
  SetWaveFile(stored.WaveFile);
  SetMessage(stored.Message);
  // An alarm of an earlier day is dropped, and so is one whose time has
  // passed today or that has nothing left to remind of: the dialog would
  // show it set and refuse OK for a reminder that never comes.
  DropAlarm();
  if (stored.AlarmTime > 0 && DayOf(fNow()) <= DayOf(stored.AlarmDate))
    SetAlarmTime(DayOf(stored.AlarmDate) + TimeOf(stored.AlarmTime));
}

void TAlarmSettings::SaveTo(TAlarmSettingsDB& stored) const {
  stored.WaveFile = WaveFile;
  stored.Message = Message;
  stored.AlarmTime = AlarmTime;
  stored.Period = Period;
  stored.Periodic = Periodic ? 1 : 0;
  stored.AlarmDate = AlarmDate;
}

void TAlarmSettings::Tick(uintptr_t id) {
  if (id == kPeriodicTimer) {
    Play(kTimeReminderSound);
  } else if (id == kAlarmTimer) {
    // While the prompt shows the alarm timer repeats the task sound.
    if (fPrompting)
      TaskSound();
    else
      AlarmFired();
  }
}

void TAlarmSettings::AlarmFired() {
  AlarmTime = 0;
  fTimers.Kill(kAlarmTimer);
  TaskSound();
  bool again = false;
  if (HasMessage) {
    if (RepeatInterval > 0) fTimers.Set(kAlarmTimer, RepeatInterval);
    fPrompting = true;
    if (OnReminder) again = OnReminder("Message: " + Message);
    fPrompting = false;
    fTimers.Kill(kAlarmTimer);
  }
  if (again) {
    SetAlarmTime(fNow() + SnoozeMinutes / (24.0 * 60));
  } else {
    HasWave = false;
    HasMessage = false;
  }
  if (OnChanged) {
    TAlarmSettingsDB stored;
    SaveTo(stored);
    OnChanged(*this, stored);
  }
}

void TAlarmSettings::TaskSound() {
  if (fBusy) return;
  fBusy = true;
  try {
    Play(kTaskReminderSound);
  } catch (...) {
    // A failing sound never stops the reminder.
  }
  fBusy = false;
}

void TAlarmSettings::Play(const char* event) {
  if (PlaySound) {
    PlaySound(event);
    return;
  }
  PlayProgramSound(event, Beeper);
}
