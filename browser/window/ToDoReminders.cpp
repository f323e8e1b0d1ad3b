/*
 * Keeps the to-do button's caption, colour and glyph in step with the task list, and runs the
 * reminder dialogs around it. Task events lead to UpdateToDoCounter, which weighs the latest
 * task's creation time against the user's last view time to decide whether to blink. Flags held
 * while a modal window runs keep events handled in its loop from opening the same window twice.
 */
#include "browser/window/ToDoReminders.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <cstring>
#include <fmt/printf.h>

#include "browser/window/ToDoTexts.h"
#include "core/HookIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "core/records/RecordCollection.h"
#include "core/records/ToDoListItem.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicasGlobal.h"
#include "server/RecordBlobs.h"
#include "ui/forms/FBase.h"
#include "ui/sound/obeeper.h"

namespace {
const QColor kQuietColor(0xC0, 0xC0, 0xC0);
const QColor kAlertColor(0xFF, 0x00, 0x00);

// Clears a flag on every way out of a scope.
struct TFlagGuard {
  bool& Flag;
  explicit TFlagGuard(bool& flag) : Flag(flag) { Flag = true; }
  ~TFlagGuard() { Flag = false; }
};
}  // namespace

TToDoReminders::TToDoReminders(IToDoPort& port, TManualTimerClock* timerClock, TClock now)
    : fPort(port), fNow(std::move(now)), fTimers([this](uintptr_t) { Blink(); }, timerClock) {}

TToDoReminders::~TToDoReminders() = default;

int32_t TToDoReminders::UserId() const {
  TEnumUser* user = fPort.LoggedOnUser();
  return user ? user->Id : 0;
}

// The user record keeps the time as the 8 bytes of a date-time.
double TToDoReminders::LastViewTime() const {
  TEnumUser* user = fPort.LoggedOnUser();
  double seen = 0;
  if (user) std::memcpy(&seen, user->TodoLastView.data(), sizeof seen);
  return seen;
}

void TToDoReminders::RecordViewTime() {
  // This class writes the local user record only on a 0x8200 event, so LastViewTime need not show
  // the new time at once.
  if (IBrowserClient* client = fPort.Client()) client->TodoLastView(fNow());
}

void TToDoReminders::UpdateToDoCounter() {
  if (!fPort.Client()) return;
  TEnumTasks2* tasks = fPort.Tasks();
  int32_t user = UserId();
  int current = 0, others = 0;
  // Without a user or a task list both counts stay 0, which makes the button quiet below.
  if (user > 0 && tasks) tasks->CountDue(user, current, others);
  int due = current + others;
  fPort.SetToDoCaption(ToDoCaption(due));
  const TToDoListItem* latest = tasks ? tasks->FindLatest(user) : nullptr;
  // With 2 tasks due here and 1 elsewhere, due is 3. A latest task created at 45000.5 is unseen
  // after a view at 45000.25; equal times count as seen.
  bool seen = fToDoListOpen || due <= 0 || !latest || LastViewTime() >= latest->Created;
  if (seen) {
    fPort.SetToDoFontColor(kQuietColor);
    fTimers.Kill(kBlinkTimer);
    SetToDoGlyph(kToDoGlyphQuiet);
  } else {
    fPort.SetToDoFontColor(kAlertColor);
    // A running timer is left alone, so repeated updates do not disturb its rhythm.
    if (!fTimers.IsSet(kBlinkTimer)) fTimers.Set(kBlinkTimer, kToDoBlinkMs);
    SetToDoGlyph(kToDoGlyphAlert);
  }
}

void TToDoReminders::Blink() {
  // The phase runs 1, 0, 1 and so on, and serves directly as the glyph index; 1 is
  // kToDoGlyphAlert.
  fBlinkPhase = 1 - fBlinkPhase;
  SetToDoGlyph(fBlinkPhase);
}

void TToDoReminders::ShowToDoList(int page, const TToDoListItem* task) {
  if (!fPort.Client() || fToDoListOpen) return;
  if (TraceOn) DS("Viewing ToDo List");
  // Recorded on opening and again on leaving, by exception too, so that tasks arriving while the
  // list is open count as viewed.
  RecordViewTime();
  fPort.BeginModalWait();
  {
    // Must be set before the counter update, which reads it. The scope clears it before
    // EndModalWait on the normal way out; in the catch block it is still set.
    TFlagGuard open(fToDoListOpen);
    // The button stops blinking while the list is open.
    UpdateToDoCounter();
    try {
      std::unique_ptr<IToDoListWindow> window = fPort.ToDoWindows().CreateToDoList(fPort.ToDoListProjectId());
      if (page == 0 || page == 1) fToDoTabIndex = page;
      // The id, not the task: the event is handled once the window runs,
      // and by then the task may be gone.
      if (task)
        if (THooks* hub = MainHub()) hub->Post(hkSelectTask, task->Id);
      if (window) {
        window->SelectTab(fToDoTabIndex);
        // Lets CancelToDoList end the loop from within. The guard below is destroyed before the
        // window, so the pointer does not dangle even when ShowModal throws.
        fOpenList = window.get();
        struct TForget {
          IToDoListWindow*& Open;
          ~TForget() { Open = nullptr; }
        } forget{fOpenList};
        window->ShowModal();
        fToDoTabIndex = window->CurrentTab();
      }
    } catch (...) {
      RecordViewTime();
      fPort.EndModalWait();
      throw;
    }
  }
  RecordViewTime();
  fPort.EndModalWait();
}

void TToDoReminders::CancelToDoList() {
  if (fOpenList) fOpenList->Cancel();
}

void TToDoReminders::ShowOutstandingTasks() {
  if (fToDoListOpen || fLateTasksOpen) return;
  TEnumTasks2* tasks = fPort.Tasks();
  int32_t user = UserId();
  if (!tasks) return;
  int current = 0, others = 0;
  tasks->CountDue(user, current, others);
  if ((current <= 0 && others <= 0) || !tasks->FindLatest(user)) return;
  // Recorded before the question, so a No also counts as having viewed the tasks.
  RecordViewTime();
  std::unique_ptr<ILateTasksWindow> window = fPort.ToDoWindows().CreateLateTasks();
  if (!window) return;
  window->SetCounts(current, others);
  // Counts 2 and 4 open page 0, counts 0 and 4 open page 1: the open project goes first.
  int page = current > 0 ? 0 : 1;
  int answer;
  {
    TFlagGuard open(fLateTasksOpen);
    answer = window->ShowModal();
  }
  // The question window is gone before the list starts its own modal loop.
  window.reset();
  if (answer == QMessageBox::Yes) ShowToDoList(page);
}

void TToDoReminders::ShowPendingOutstandingTasks() {
  if (!fOutstandingTasksPending || fPort.OpenProjectId() == 0) return;
  // Cleared before the option is tested: a user without the option loses this offer, and it
  // returns only with the next completed download.
  fOutstandingTasksPending = false;
  TEnumUser* user = fPort.LoggedOnUser();
  if (user && (user->Options & uoShowOutstandingTasks)) ShowOutstandingTasks();
}

void TToDoReminders::CountAssignedTasks(const std::string& pairs) {
  int count = AssignedToUser(pairs, UserId(), fPort.Memberships());
  if (count <= 0) return;
  TOverdueTasks overdue;
  if (TEnumTasks2* tasks = fPort.Tasks())
    for (const auto& task : tasks->Items())
      if (!task->IsDeleted() && task->IsOverdue()) {
        // One overdue task is enough. If none is found the event carries an empty list, which
        // TaskOverdueEvent ignores.
        overdue.push_back(task.get());
        break;
      }
  // The data points at a local list, so a handler must not keep it after Fire returns.
  if (THooks* hub = MainHub()) hub->Fire(hkTaskOverdue, reinterpret_cast<intptr_t>(&overdue), std::to_string(count));
}

void TToDoReminders::TasksEvent(int32_t code, intptr_t, const std::string& text) {
  // Only bits 8 to 15 choose the case: 0x8203 is handled as 0x8200.
  switch (code & 0xFF00) {
    case ccAdd:
    case ccUpdate:
    case 0x0200:
      UpdateToDoCounter();
      break;
    case ccDownloadComplete:
      fOutstandingTasksPending = true;
      ShowPendingOutstandingTasks();
      break;
    case 0x8100:
      CountAssignedTasks(text);
      break;
    case 0x8200: {
      double seen;
      TEnumUser* user = fPort.LoggedOnUser();
      // A text shorter than a double is dropped, since the copy below would read past its end.
      if (text.size() < sizeof seen || !user) break;
      std::memcpy(user->TodoLastView.data(), text.data(), sizeof seen);
      UpdateToDoCounter();
      break;
    }
    default:
      break;
  }
}

void TToDoReminders::TaskOverdueEvent(int32_t, intptr_t data, const std::string&) {
  // An event that comes while a reminder is showing is dropped, not queued.
  if (!fPort.Client() || fPort.OpenProjectId() == 0 || fTaskReminderShowing) return;
  const auto* list = reinterpret_cast<const TOverdueTasks*>(data);
  if (!list || list->empty()) return;
  TFlagGuard showing(fTaskReminderShowing);
  std::string text = TaskReminderText(fNow(), *list, fPort.Users());
  // The list lives only as long as the event: keep the id to look the
  // task up again after the question.
  int32_t firstId = list->front()->Id;
  PlayTaskReminderSound();
  int answer = MessageDlg(ShownLineBreaks(text), TMsgDlgType::Information, QMessageBox::Yes | QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  TEnumTasks2* tasks = fPort.Tasks();
  // If the task is no longer found, the list still opens on page 1 with nothing to select.
  ShowToDoList(1, tasks ? tasks->FindById(firstId) : nullptr);
}

void TToDoReminders::PlayTaskReminderSound() {
  PlayProgramSound(kTaskReminderSound, fPort.Beeper());
}

bool TToDoReminders::AlarmReminder(const std::string& message, int snoozeMinutes) {
  TEnumUser* user = fPort.LoggedOnUser();
  std::string text = AlarmReminderText(user ? user->FullName : std::string(), message);
  // The standard buttons only get new labels: with 5 minutes Retry reads "Remind in 5", and any
  // result but Retry counts as acknowledged.
  TMessageForm form(ShownLineBreaks(text), TMsgDlgType::Information, QMessageBox::Ok | QMessageBox::Retry);
  form.button(QMessageBox::Ok)->setText("Acknowledge");
  form.button(QMessageBox::Retry)->setText(QString::fromStdString(fmt::sprintf("Remind in %d", snoozeMinutes)));
  return RunModal(&form) == QMessageBox::Retry;
}

void TToDoReminders::AlarmSettingsChanged(const TAlarmSettingsDB& live) {
  TEnumUser* user = fPort.LoggedOnUser();
  // The local record follows even without a client; in that case nothing is sent.
  if (user) user->AlarmSettings.Assign(live);
  if (IBrowserClient* client = fPort.Client()) client->UserAlarmSettings(RecordText(live));
}
