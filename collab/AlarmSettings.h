// TAlarmSettings: the logged-on user's two personal reminders. The task
// reminder shows a message once at a chosen time; the time reminder sounds
// every Period milliseconds. The object owns both timers, plays the
// reminder sounds, asks its owner to show the prompt (OnReminder) and hands
// every change to its owner for storage (OnChanged).
//
// The task reminder fires at a full local date-time: AlarmDate holds its day
// and AlarmTime its time of day, so a reminder asked for again shortly
// before midnight rings after midnight. An alarm that is already past when
// it is armed (a reload later on its day) is never armed, so it never fires
// at once; it is dropped (AlarmTime 0) like an alarm of an earlier day, so
// AlarmTime is above 0 only while the reminder is still to come.
//
// GUI thread only: the timers tick on it. Tests give a manual timer clock
// and a clock of local time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/TimeUtils.h"
#include "core/records/UserSettings.h"
#include "ui/forms/WindowTimers.h"

class TBeeper;

class TAlarmSettings {
 public:
  // Shows the prompt with the text; true when the user asks to be reminded again.
  using TReminderEvent = std::function<bool(const std::string& text)>;
  using TChangedEvent = std::function<void(TAlarmSettings& settings, const TAlarmSettingsDB& stored)>;
  // Plays a sound event of the program; false when it could not.
  using TSoundPlayer = std::function<bool(const char* event)>;

  // nowLocal: the current local date-time.
  explicit TAlarmSettings(TManualTimerClock* timerClock = nullptr, TClock nowLocal = LocalNow);
  ~TAlarmSettings();
  TAlarmSettings(const TAlarmSettings&) = delete;
  TAlarmSettings& operator=(const TAlarmSettings&) = delete;

  static double LocalNow();

  std::string WaveFile;
  std::string Message;
  double AlarmTime = 0;  // time of day; 0 = no alarm
  double AlarmDate = 0;  // the alarm's day
  bool HasWave = false;
  bool HasMessage = false;
  bool Periodic = false;
  int32_t Period = TAlarmSettingsDB::DefaultPeriodMs;
  // How often the task sound repeats while the prompt shows (ms; 0: never).
  int32_t RepeatInterval = 0;
  // How much later a reminder asked for again comes (minutes).
  int32_t SnoozeMinutes = 10;
  TReminderEvent OnReminder;
  TChangedEvent OnChanged;
  // The sound events; when unset, PlayProgramSound's.
  TSoundPlayer PlaySound;
  TBeeper* Beeper = nullptr;

  void SetWaveFile(const std::string& path);
  void SetMessage(const std::string& text);
  // Arms the task reminder for the local date-time.
  void SetAlarmTime(double localDateTime);
  void SetPeriodic(bool on);
  // Stops both timers and empties every field; the events are kept.
  void Clear();
  void LoadFrom(const TAlarmSettingsDB& stored);
  void SaveTo(TAlarmSettingsDB& stored) const;

  bool AlarmArmed() const { return fTimers.IsSet(kAlarmTimer) && !fPrompting; }
  // Milliseconds until the armed alarm; 0 when none.
  int AlarmIntervalMs() const { return AlarmArmed() ? fTimers.Interval(kAlarmTimer) : 0; }
  bool PeriodicRunning() const { return fTimers.IsSet(kPeriodicTimer); }
  int PeriodicIntervalMs() const { return fTimers.Interval(kPeriodicTimer); }

 private:
  static constexpr uintptr_t kAlarmTimer = 1, kPeriodicTimer = 2;
  // Stops the alarm timer and forgets the alarm's time and day.
  void DropAlarm();
  void Tick(uintptr_t id);
  void AlarmFired();
  void TaskSound();
  void Play(const char* event);

  TClock fNow;
  TWindowTimers fTimers;
  bool fBusy = false;
  bool fPrompting = false;
};
