#include "collab/StickyManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "collab/FSticky.h"
#include "core/HookIds.h"
#include "core/records/RecordCollection.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/TurnQueue.h"
#include "rpc/ClientSessionWatch.h"
#include "ui/forms/WindowHelpers.h"
#include "ui/sound/obeeper.h"

namespace {

const char kStickyTasksTag = 0, kStickyUsersTag = 0, kStickyMembershipsTag = 0, kStickyProjectTag = 0;

// The people events that may change who is given a task: changes, clears,
// loads and completed downloads.
bool StickyPeopleChange(int32_t change) {
  return (change >= 0x000 && change <= 0x3FF) || (change >= 0x600 && change <= 0x6FF) ||
         (change >= 0xF00 && change <= 0xFFF);
}

}  // namespace

TStickyManager::TStickyManager(TBrowserClient& client, QWidget* owner, TClock now)
    : fClient(client), fOwner(owner), fNow(std::move(now)) {
  setObjectName("TStickyManager");
  fProjectOpen = fClient.CurrentProjectId != 0;
  if (THooks* hub = MainHub()) {
    fHooks.push_back(MakeHookFn2(this, &kStickyTasksTag, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
      // Only the client's own list, whose events carry the task itself.
      if (sender == &fClient.Tasks) TasksEvent(code, data);
    }, "TStickyManager"));
    hub->AddHook2(hidTasks, fHooks.back());
    auto people = [this](int32_t code, intptr_t, const std::string&) { PeopleEvent(code); };
    fPlainHooks.push_back(MakeHookFn(this, &kStickyUsersTag, people, "TStickyManager"));
    hub->AddHook(hidUsers, fPlainHooks.back());
    fPlainHooks.push_back(MakeHookFn(this, &kStickyMembershipsTag, people, "TStickyManager"));
    hub->AddHook(hidMemberships, fPlainHooks.back());
    fPlainHooks.push_back(MakeHookFn(this, &kStickyProjectTag, [this](int32_t, intptr_t data, const std::string&) {
      ProjectChanged(data != 0);
    }, "TStickyManager"));
    hub->AddHook(hkProjectChanged, fPlainHooks.back());
  }
  // The notes are the session's tasks: they go with it.
  fSessionWatch = std::make_unique<TClientSessionWatch>(fClient, nullptr, [this] { FreeNotes(); });
  LoadAll();
}

TStickyManager::~TStickyManager() {
  TTurnQueue::Gui().Cancel(&fToShow);
  if (THooks* hub = MainHub()) {
    for (const THookEvent2& hook : fHooks) hub->RemoveHook2(hook);
    for (const THookEvent& hook : fPlainHooks) hub->RemoveHook(hook);
  }
  // The program ends or the window goes: the notes go without a word to the server.
  for (TStickyForm* note : fNotes) delete note;
  fNotes.clear();
  for (const QPointer<TStickyForm>& note : fRetired) delete note.data();
}

void TStickyManager::SetStartPos(QPoint start) {
  fPlace += start - fStart;
  fStart = start;
}

TStickyForm* TStickyManager::FindNote(int32_t taskId) const {
  for (TStickyForm* note : fNotes)
    if (note->TaskId() == taskId) return note;
  return nullptr;
}

bool TStickyManager::IsEligible(const TToDoListItem& task) const {
  if (!fEnabled || !(task.Flags & tfSticky) || task.IsDeleted()) return false;
  const int32_t user = fClient.GetUserId();
  if (user <= 0) return false;
  const bool given = task.IsGroupTask()
                         ? task.Assignee == kAllUsers || fClient.Memberships.IsMember(user, task.Assignee)
                         : task.Assignee == user;
  return given && !task.IsCompleted({user, &fClient.Memberships, fNow()});
}

// ---- events ----------------------------------------------------------------

void TStickyManager::TasksEvent(int32_t code, intptr_t data) {
  const auto* task = reinterpret_cast<const TToDoListItem*>(data);
  switch (HookChange(code)) {
    case ccAdd:
      if (task && IsEligible(*task)) CreateNote(*task);
      break;
    case ccUpdate:
      if (task) UpdateNote(*task);
      break;
    case ccDelete:
      if (task) RemoveNote(task->Id);
      break;
    case ccClear:
      FreeNotes();
      break;
    case ccBeginUpdate:
      ++fUpdateDepth;
      break;
    case ccEndUpdate:
      fUpdateDepth = std::max(0, fUpdateDepth - 1);
      if (fUpdateDepth == 0 && !fToMake.empty())
        fAlertOwed = true;
      else if (fUpdateDepth == 0 && !fNotes.empty())
        Alert();
      break;
    case ccLoaded:
      FreeNotes();
      LoadAll();
      break;
    default:
      break;
  }
}

void TStickyManager::PeopleEvent(int32_t code) {
  if (StickyPeopleChange(HookChange(code) & 0xFFF)) UpdateAll();
}

void TStickyManager::ProjectChanged(bool open) {
  fProjectOpen = open;
  ApplyVisibility();
}

void TStickyManager::ShowNotes(bool show) {
  fOwnerHidden = !show;
  ApplyVisibility();
}

void TStickyManager::ApplyVisibility() {
  if (!NotesShown()) {
    fToShow.clear();
    for (TStickyForm* note : fNotes) note->hide();
    return;
  }
  for (TStickyForm* note : fNotes)
    if (!note->isVisible()) ShowLater(note);
}

// Showing a window costs the most of a note: many notes at once (a task
// list arriving at logon) show a slice at a time, each in a turn of the GUI
// thread's turn queue, so that the window keeps answering in between.
void TStickyManager::ShowLater(TStickyForm* note) {
  fToShow.emplace_back(note);
  if (fShowPosted) return;
  fShowPosted = true;
  TTurnQueue::Gui().Request(&fToShow, [this] { ShowSlice(); });
}

void TStickyManager::ShowSlice() {
  fShowPosted = false;
  int shown = 0;
  while (!fToShow.empty() && shown < kShowSlice) {
    QPointer<TStickyForm> note = fToShow.front();
    fToShow.erase(fToShow.begin());
    if (!note || !NotesShown() || FindNote(note->TaskId()) != note) continue;
    note->show();
    ++shown;
  }
  if (fToShow.empty()) {
    Restack();
    return;
  }
  fShowPosted = true;
  TTurnQueue::Gui().Request(&fToShow, [this] { ShowSlice(); });
}

bool TStickyManager::NotesShown() const { return fProjectOpen && !fOwnerHidden; }

void TStickyManager::SetEnabled(bool on) {
  if (on == fEnabled) return;
  fEnabled = on;
  FreeNotes();
  if (!on) return;
  fPlace = fStart;
  LoadAll();
}

// ---- notes -------------------------------------------------------------------

void TStickyManager::LoadAll() {
  for (int i = 0; i < fClient.Tasks.Count(); ++i)
    if (const TToDoListItem* task = fClient.Tasks.GetItem(i); task && IsEligible(*task)) CreateNote(*task);
}

void TStickyManager::UpdateAll() {
  for (int i = 0; i < fClient.Tasks.Count(); ++i)
    if (const TToDoListItem* task = fClient.Tasks.GetItem(i)) UpdateNote(*task);
}

void TStickyManager::UpdateNote(const TToDoListItem& task) {
  TStickyForm* note = FindNote(task.Id);
  if (!IsEligible(task)) {
    if (note) RemoveNote(task.Id);
  } else if (!note) {
    CreateNote(task);
  } else {
    note->LoadTask(task);
  }
}

// Making a note costs a fraction of a millisecond; a task list arriving at
// logon asks for hundreds at once. A slice is made at once, the rest in the
// turns that follow, so that the window keeps answering in between.
void TStickyManager::CreateNote(const TToDoListItem& task) {
  if (!IsEligible(task) || FindNote(task.Id)) return;
  if (!fToMake.empty() || fMadeThisTurn >= kMakeSlice) {
    if (std::find(fToMake.begin(), fToMake.end(), task.Id) != fToMake.end()) return;
    fToMake.push_back(task.Id);
    if (fUpdateDepth == 0) fAlertOwed = true;
    PostMakeSlice();
    return;
  }
  MakeNote(task);
  if (NotesShown() && fUpdateDepth == 0) Alert();
}

void TStickyManager::PostMakeSlice() {
  if (fMakePosted) return;
  fMakePosted = true;
  QMetaObject::invokeMethod(this, [this] { MakeSlice(); }, Qt::QueuedConnection);
}

void TStickyManager::MakeSlice() {
  fMakePosted = false;
  fMadeThisTurn = 0;
  while (!fToMake.empty() && fMadeThisTurn < kMakeSlice) {
    const int32_t id = fToMake.front();
    fToMake.pop_front();
    // The task as the list holds it now: it may have changed or gone meanwhile.
    const TToDoListItem* task = fClient.Tasks.FindById(id);
    if (task && IsEligible(*task) && !FindNote(id)) MakeNote(*task);
  }
  if (!fToMake.empty()) {
    PostMakeSlice();
    return;
  }
  if (!fAlertOwed) return;
  fAlertOwed = false;
  if (fUpdateDepth == 0 && !fNotes.empty() && NotesShown()) Alert();
}

void TStickyManager::MakeNote(const TToDoListItem& task) {
  // The count starts again in the next turn.
  if (fMadeThisTurn++ == 0) PostMakeSlice();
  auto* note = new TStickyForm(fClient, fOwner, fNow);
  note->OnMoved = [this](TStickyForm* moved) { NoteMoved(moved); };
  note->OnFold = [this](TStickyForm* folded) { ToggleFold(folded); };
  note->IsFolded = [this] { return fFolded; };
  note->LoadTask(task);
  if (BeforePlacing) BeforePlacing();
  note->move(fPlace);
  Advance(*note);
  if (OffScreen(*note)) {
    // The point stays there: the next note lands on the same spot.
    fPlace = fStart + QPoint(kRestartStep, 0);
    note->move(fPlace);
  }
  fNotes.push_back(note);
  if (NotesShown()) ShowLater(note);
  if (task.Priority == 2) PlayTaskSound();
}

void TStickyManager::RemoveNote(int32_t taskId) {
  fToMake.erase(std::remove(fToMake.begin(), fToMake.end(), taskId), fToMake.end());
  auto at = std::find_if(fNotes.begin(), fNotes.end(), [taskId](TStickyForm* n) { return n->TaskId() == taskId; });
  if (at == fNotes.end()) return;
  TStickyForm* note = *at;
  fNotes.erase(at);
  Retire(note);
}

void TStickyManager::FreeNotes() {
  fToMake.clear();
  fAlertOwed = false;
  std::vector<TStickyForm*> notes;
  notes.swap(fNotes);
  for (TStickyForm* note : notes) Retire(note);
}

void TStickyManager::Retire(TStickyForm* note) {
  note->OnMoved = nullptr;
  note->OnFold = nullptr;
  note->IsFolded = nullptr;
  note->hide();
  note->ClearNewMark();
  // One of the note's own clicks may be what removed it (a dialog it opened
  // let the server's answer in): it is freed once that click is over.
  fRetired.erase(std::remove(fRetired.begin(), fRetired.end(), nullptr), fRetired.end());
  fRetired.emplace_back(note);
  note->deleteLater();
}

void TStickyManager::Alert() {
  AlertUser(false);
  // Bringing the main window forward must not bury its notes: owned
  // windows stay above their owner even where no window manager keeps them.
  Restack();
}

void TStickyManager::Restack() {
  if (!fFolded || !fAnchor || FindNote(fAnchor->TaskId()) != fAnchor) {
    for (TStickyForm* note : fNotes) note->raise();
    return;
  }
  for (auto it = fNotes.rbegin(); it != fNotes.rend(); ++it)
    if (*it != fAnchor) (*it)->raise();
  fAnchor->raise();
}

void TStickyManager::PlayTaskSound() {
  if (PlaySound) {
    PlaySound(kTaskReminderSound);
    return;
  }
  PlayProgramSound(kTaskReminderSound, Beeper);
}

// ---- placement -------------------------------------------------------------------

void TStickyManager::Advance(const TStickyForm& note) {
  const double title = note.pnlTitle->height() > 0 ? note.pnlTitle->height() : TStickyForm::kTitleHeight;
  fPlace += QPoint(static_cast<int>(std::lround(title / 3)), static_cast<int>(std::lround(title * 4 / 5)));
}

bool TStickyManager::OffScreen(const TStickyForm& note) const {
  QScreen* screen = fOwner ? fOwner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return false;
  const QRect area = screen->geometry();
  const QRect at = note.geometry();
  return at.x() + at.width() > area.x() + area.width() || at.y() + at.height() > area.y() + area.height();
}

void TStickyManager::ToggleFold(TStickyForm* note) {
  fFolded = !fFolded;
  QPointer<TStickyForm> anchor(note);
  QMetaObject::invokeMethod(
      this,
      [this, anchor] {
        if (!fFolded) {
          Cascade();
        } else if (anchor && FindNote(anchor->TaskId()) == anchor) {
          PileOn(anchor);
        }
      },
      Qt::QueuedConnection);
}

void TStickyManager::NoteMoved(TStickyForm* note) {
  if (fFolded) PileOn(note);
}

void TStickyManager::PileOn(TStickyForm* anchor) {
  fAnchor = anchor;
  const int n = static_cast<int>(fNotes.size());
  int top = anchor->y();
  int left = anchor->x() - (n - 1) * kPileStep;
  for (auto it = fNotes.rbegin(); it != fNotes.rend(); ++it) {
    TStickyForm* note = *it;
    if (note == anchor || !IsEligible(note->Task())) continue;
    note->move(left, top);
    // Each one above the one before, so that every note shows its edge.
    note->raise();
    if (OffScreen(*note)) {
      top += kPileStep;
      left = anchor->x() + kPileStep;
    }
    if (fOwner) fOwner->update();
    left += kPileStep;
  }
  anchor->raise();
}

void TStickyManager::Cascade() {
  if (BeforePlacing) BeforePlacing();
  fPlace = fStart;
  int restarts = 0;
  for (TStickyForm* note : fNotes) {
    note->move(fPlace);
    Advance(*note);
    if (OffScreen(*note)) {
      fPlace = fStart + QPoint(kRestartStep * (restarts + 1), 0);
      note->move(fPlace);
      ++restarts;
    }
    note->raise();
  }
}
