// The main window's to-do counter, task reminders and alarm reminders: the
// control bar's to-do button (count, colour, blinking glyph), the reminder
// of tasks assigned and overdue, the outstanding tasks offered when a
// project opens, the to-do list window, and the alarm settings' reminder
// dialog and save.
//
// The blink runs on the window timers, so tests step it with a manual clock;
// the current time comes from a clock that tests set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/window/ToDoPorts.h"
#include "ui/forms/WindowTimers.h"
#include "core/TimeUtils.h"
#include "core/records/EnumUser.h"

struct TAlarmSettingsDB;
class TToDoListItem;

// The tasks a task-overdue event (hub 129) carries as its data.
using TOverdueTasks = std::vector<const TToDoListItem*>;

// Glyphs of the marker image list.
constexpr int kToDoGlyphQuiet = 4;
constexpr int kToDoGlyphAlert = 1;
constexpr int kToDoBlinkMs = 2000;

class TToDoReminders {
 public:
  explicit TToDoReminders(IToDoPort& port, TManualTimerClock* timerClock = nullptr, TClock now = NowUTC);
  ~TToDoReminders();
  TToDoReminders(const TToDoReminders&) = delete;
  TToDoReminders& operator=(const TToDoReminders&) = delete;

  void UpdateToDoCounter();
  void SetToDoGlyph(int image) { fPort.SetToDoGlyph(image); }
  bool Blinking() const { return fTimers.IsSet(kBlinkTimer); }

  // Page 0 or 1, any other value the page used last; a task to select.
  void ShowToDoList(int page, const TToDoListItem* task = nullptr);
  void ShowOutstandingTasks();
  // The pending offer of a task list completed before any project was
  // open: made once, when the project opens.
  void ShowPendingOutstandingTasks();
  bool OutstandingTasksPending() const { return fOutstandingTasksPending; }
  void CountAssignedTasks(const std::string& pairs);

  // Hub handlers: the task list (hook id 182) and task overdue (129).
  void TasksEvent(int32_t code, intptr_t data, const std::string& text);
  void TaskOverdueEvent(int32_t code, intptr_t data, const std::string& text);

  // The alarm settings' callbacks: true when the user chose to be reminded
  // again in `snoozeMinutes`.
  bool AlarmReminder(const std::string& message, int snoozeMinutes);
  void AlarmSettingsChanged(const TAlarmSettingsDB& live);

  bool ToDoListOpen() const { return fToDoListOpen; }
  // Log-off: an open list ends as its Cancel ends it.
  void CancelToDoList();
  int ToDoTabIndex() const { return fToDoTabIndex; }

 private:
  static constexpr uintptr_t kBlinkTimer = 1;
  void Blink();
  void RecordViewTime();
  double LastViewTime() const;
  void PlayTaskReminderSound();
  int32_t UserId() const;

  IToDoPort& fPort;
  TClock fNow;
  TWindowTimers fTimers;
  int fBlinkPhase = 0;
  int fToDoTabIndex = 0;
  bool fToDoListOpen = false;
  IToDoListWindow* fOpenList = nullptr;  // while its modal loop runs
  bool fLateTasksOpen = false;
  bool fTaskReminderShowing = false;
  bool fOutstandingTasksPending = false;
};
